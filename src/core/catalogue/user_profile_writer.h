#pragma once
// Saving an entry's settings as a user profile: User.ini's sections "Save_1" (newest) to
// "Save_20", and which catalogue profile each section stands for.
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "core/catalogue/format.h"
#include "core/catalogue/profile_catalogue.h"
#include "core/catalogue/tree_entry.h"
#include "core/catalogue/user_profiles.h"

namespace vm {

// The category user profiles are saved with ("User Defined").
inline constexpr int kUserCategory = 4;

// Saves `entry` as the newest profile named `name`, made from its base profile: every section
// moves down one number ("Save_20" is lost, all twenty exist afterwards) and "Save_1" takes
// the entry, in one replacement of the file. False when the file could not be written; it
// is then as it was.
bool SaveUserProfile(TIniFile& userIni, const TTree& entry, const std::string& name);

// The catalogue's copy of what SaveUserProfile wrote: the base profile with the new name,
// the user category and the entry's values.
TFormat SavedUserProfile(const TFormat& base, const TTree& entry, const std::string& name);

// What is wrong with a name for a new profile, as the text to show; empty when it will do.
// A name must not be empty and must not be one the catalogue already has (in any case),
// since profiles are looked up by name.
std::string ProfileNameProblem(const std::string& name, const TProfileCatalogue& catalogue);

// Which catalogue profile each of the twenty sections holds (-1: none).
class TUserProfileSlots {
 public:
  TUserProfileSlots();
  // As the catalogue read them: the used sections in order take the indices from `firstIndex`.
  static TUserProfileSlots Read(const TIniFile& userIni, int firstIndex);
  // A profile saved as "Save_1": the others move down one and the twentieth falls off.
  void Push(int catalogueIndex);
  const std::vector<int>& Indices() const { return indices_; }

 private:
  std::vector<int> indices_;
};

}  // namespace vm
