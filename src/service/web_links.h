#pragma once
// The program's version and the maker's addresses, in one place.

namespace vm {

// Shown in the About window and compared by the update check.
inline constexpr char kProgramVersion[] = "2.0";

inline constexpr char kSupportEmail[] = "support@vidmoor.example";
inline constexpr char kHomePage[] = "https://vidmoor.example/";
inline constexpr char kProductPage[] = "https://vidmoor.example/converter/";
// Beside the program.
inline constexpr char kHelpFile[] = "Help.html";

}  // namespace vm
