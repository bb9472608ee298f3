#pragma once
// What the update check and the update window tell the user.

namespace vm {

inline constexpr char kUpdateNoConnection[] = "Can not updating, please check your network connection!";
inline constexpr char kUpdateNoUpdates[] = "No updates available now!";
inline constexpr char kUpdateServerUnavailable[] = "Server is unavailable, please try again later!";
inline constexpr char kUpdateDownloadError[] = "Downloading error! Please try again later.";
inline constexpr char kUpdateCancelQuestion[] = "In updating process, are you sure to exit?";
inline constexpr char kUpdateFinished[] =
    "Downloading finished, the software will restart to complete update.";
inline constexpr char kUpdateNoUpdater[] =
    "The updater \"Upgrade\" is not beside the program, so the update cannot be completed now. "
    "The downloaded files are listed in \"Update.dat\".";

enum class TUpdateMessageKind { Information, Warning, Error };

}  // namespace vm
