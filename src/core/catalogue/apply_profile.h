#pragma once
// Giving list entries a profile: the part of choosing a profile that needs no window.
#include <vector>

#include "core/catalogue/profile_catalogue.h"
#include "core/catalogue/tree_entry.h"

namespace vm {

// A video profile is never applied to an entry without video.
bool ProfileSuitsEntry(const TTree& entry, const TFormat& profile);

// Copies the profile's settings into the entry, recomputes its estimate and makes it "Ready".
// The entry's aspect choice and volume are left alone.
void ApplyProfileToEntry(TTree& entry, const TFormat& profile, int index);

// Applies profile `index` to every given top-level entry it suits; returns how many took it.
// An index outside the catalogue changes nothing.
int ApplyProfile(const std::vector<TTree*>& topLevelEntries, const TProfileCatalogue& catalogue, int index);

}  // namespace vm
