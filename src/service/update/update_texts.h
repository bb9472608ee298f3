/*
 * Fixed texts for the update check and the update window, each a plain C string handed to the
 * message boxes together with the kind it is shown as.
 */
#pragma once
// What the update check and the update window tell the user.

namespace vm {

// Shown when a download reports no length.
inline constexpr char kUpdateNoConnection[] = "Can not updating, please check your network connection!";
inline constexpr char kUpdateNoUpdates[] = "No updates available now!";
inline constexpr char kUpdateServerUnavailable[] = "Server is unavailable, please try again later!";
// The general failure text: a rejected target, a staging folder that is not ready, a failed
// download or install, or an Update.dat that cannot be written.
inline constexpr char kUpdateDownloadError[] = "Downloading error! Please try again later.";
// Asked with OK and Cancel, and only once some bytes of this run have arrived.
inline constexpr char kUpdateCancelQuestion[] = "In updating process, are you sure to exit?";
inline constexpr char kUpdateFinished[] =
    "Downloading finished, the software will restart to complete update.";
// Shown as a warning when the updater was not among the signed files or could not be started,
// after the files are already installed.
inline constexpr char kUpdateNoUpdater[] =
    "The updater \"Upgrade\" did not come with this update, so the update cannot be completed now. "
    "The downloaded files are listed in \"Update.dat\".";

inline constexpr char kUpdateCompressed[] =
    "The update arrived compressed by the server or a proxy on the way, so it cannot be checked and "
    "was not installed. Please try again later or from another network.";
inline constexpr char kUpdateNotSigned[] =
    "The update description is not signed with the maker's key, so nothing was downloaded.";
inline constexpr char kUpdateNotNewer[] =
    "The update offered is not newer than the one installed last, so it was refused.";
inline constexpr char kUpdateLinkRefused[] =
    "The update's web page is not an https address, so it was not opened.";

inline constexpr char kUpdateByPackageManager[] =
    "This copy of Vidmoor was installed by the system's package manager, which also updates it.";

// Stop asks with Error, Finish with Information, and both the cancel question and the missing
// updater with Warning.
enum class TUpdateMessageKind { Information, Warning, Error };

}  // namespace vm
