/*
 * Runs one update check: the description is fetched within a size limit and parsed against the
 * program's own version, and the outcome is either a message, an https link opened after the user
 * agrees, or a file list handed to the host. A list is taken only after the description's
 * signature verifies with the public key and its version is newer than the last one installed.
 * TBusy holds the host's busy state for the whole check and gives it up just before the file
 * window opens. The network object is made at the first check and reused.
 */
#include "service/update/update_check.h"

#include "platform/shell.h"
#include "service/setup_ini.h"
#include "service/update/update_list.h"
#include "service/update/update_schedule.h"
#include "service/update/update_signature.h"

namespace vm {

namespace {

// Keeps the host busy for its lifetime; Release hands control back early.
class TBusy {
 public:
  // SetBusy(true) runs at construction and SetBusy(false) at most once afterwards, whether through
  // an early Release or the destructor.
  explicit TBusy(const std::function<void(bool)>& set) : set_(set) {
    if (set_) set_(true);
  }
  ~TBusy() { Release(); }
  void Release() {
    if (busy_ && set_) set_(false);
    busy_ = false;
  }

 private:
  // A reference, so the function must outlive this object; here it is the check's own host_
  // member.
  const std::function<void(bool)>& set_;
  bool busy_ = true;
};

}  // namespace

TUpdateCheck::TUpdateCheck(TUpdateSettings settings, TUpdateCheckHost host, std::string ownVersion)
    : settings_(std::move(settings)), host_(std::move(host)), ownVersion_(std::move(ownVersion)) {}

TUpdateCheck::~TUpdateCheck() = default;

void TUpdateCheck::Tell(TUpdateMessageKind kind, const char* text, bool onlyWhenShowing) {
  // When onlyWhenShowing is set, the message is dropped while the preferences window is hidden or
  // cannot be asked; the answer to Ask is ignored.
  if (onlyWhenShowing && !(host_.PreferencesShowing && host_.PreferencesShowing())) return;
  if (host_.Ask) host_.Ask(kind, text, false);
}

void TUpdateCheck::CheckForUpdate() {
  TBusy busy(host_.SetBusy);
  if (!net_) net_ = std::make_unique<TUpdateNet>();
  const TFetched fetched = FetchText(*net_, settings_.DescriptionAddress(), kUpdateDescriptionLimit);
  // An oversized answer is reported as the server being unavailable even with preferences hidden,
  // unlike any other fetch failure.
  if (fetched.Status == TFetchStatus::TooLarge) {
    Tell(TUpdateMessageKind::Warning, kUpdateServerUnavailable, false);
    return;
  }
  if (fetched.Status != TFetchStatus::Ok) {
    Tell(TUpdateMessageKind::Error, kUpdateNoConnection, true);
    return;
  }
  const TUpdateOffer offer = ReadUpdateDescription(fetched.Text, ownVersion_);
  switch (offer.Kind) {
    case TUpdateOffer::TKind::NotNewer:
      Tell(TUpdateMessageKind::Information, kUpdateNoUpdates, true);
      return;
    case TUpdateOffer::TKind::NoDownload:
      // A version newer than this program with nothing to download stays silent.
      return;
    case TUpdateOffer::TKind::Malformed:
      Tell(TUpdateMessageKind::Warning, kUpdateServerUnavailable, false);
      return;
    case TUpdateOffer::TKind::Link:
    case TUpdateOffer::TKind::Files:
      break;
  }
  if (offer.Kind == TUpdateOffer::TKind::Link && !IsSecureAddress(QUrl(QString::fromStdString(offer.Link)))) {
    Tell(TUpdateMessageKind::Warning, kUpdateLinkRefused, false);
    return;
  }
  if (offer.Kind == TUpdateOffer::TKind::Files) {
    // The file list and its version are taken only under the maker's signature.
    const TFetched sig = FetchText(*net_, settings_.DescriptionAddress() + ".sig", kUpdateSignatureLimit);
    // The signature covers the exact bytes fetched, so it is checked before any of the parsed list
    // is used.
    TUpdateSignature signature(settings_.PublicKey());
    signature.Add(fetched.Text.data(), fetched.Text.size());
    if (sig.Status != TFetchStatus::Ok || !signature.Verify(sig.Text)) {
      Tell(TUpdateMessageKind::Warning, kUpdateNotSigned, false);
      return;
    }
    // An old signed description replayed would take the program back.
    const std::string last = LastUpdateVersion(settings_.ProgramFolder());
    // An empty last version skips the comparison; otherwise the offer must be strictly newer, so
    // an offer of "2.1" after "2.1" was installed is refused.
    if (!last.empty() && ReadVersion(offer.Version) <= ReadVersion(last)) {
      Tell(TUpdateMessageKind::Warning, kUpdateNotNewer, false);
      return;
    }
  }
  // Without an Ask callback, or when the user cancels, neither the link nor the files are offered.
  if (!host_.Ask || !host_.Ask(TUpdateMessageKind::Information, offer.Message, true)) return;
  if (offer.Kind == TUpdateOffer::TKind::Link) {
    Shell()->Open(offer.Link);
    return;
  }
  // Busy ends before OfferFiles, so the host is not busy while the file window runs, and the
  // destructor does not call SetBusy a second time.
  busy.Release();
  if (host_.OfferFiles) host_.OfferFiles(offer.Files, offer.Version);
}

void TUpdateCheck::AutomaticCheck(int everyIndex, bool enabled, const std::string& today) {
  // CountUpdateDay comes first in the &&, so the day is counted even when checking is disabled;
  // the check runs only when both are true.
  if (CountUpdateDay(TSetupIni(settings_.ProgramFolder()), everyIndex, today) && enabled) CheckForUpdate();
}

}  // namespace vm
