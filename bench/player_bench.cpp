// Plays one file with the preview player into a window and reports, on its last line,
// "cpu_s=C mean_av_ms=M max_av_ms=X dropped=N shown=S": the process's CPU seconds, the
// mean and largest |audio clock - shown picture time| after the first second, and the
// pictures dropped. Sound goes to whatever SDL_AUDIODRIVER names (dummy or disk for runs
// without a sound card). Usage: vidmoor-player-bench LIBAV_FOLDER FILE [WIDTH HEIGHT]
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/main/qt_main_thread.h"
#include "common/main_thread.h"
#include "media/player/ff_player.h"
#include "service/player_view.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIBAV_FOLDER FILE [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  vm::SetMainThread(std::make_shared<vm::TQtMainThread>());
  vm::TPlayerView view;
  view.resize(argc > 4 ? std::atoi(argv[3]) : 1280, argc > 4 ? std::atoi(argv[4]) : 720);
  view.show();
  vm::TFFPlayer player;
  if (!player.LoadAVLib(argv[1])) {
    std::fprintf(stderr, "%s\n", player.LastError().c_str());
    return 1;
  }
  view.OnResized = [&player] { player.SurfaceResized(); };
  bool ended = false;
  player.OnState = [&](vm::TFFBaseComponent*, vm::TPlayState state) {
    if (state == vm::psEnd || state == vm::psStop) ended = true;
  };
  if (!player.Open(argv[2], &view, false)) {
    std::fprintf(stderr, "%s\n", player.LastError().c_str());
    return 1;
  }
  double sum = 0, largest = 0;
  long samples = 0;
  std::int64_t lastShown = 0;
  int lastDropped = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const std::int64_t shown = player.ShownPictures();
    // Where the drops and the largest differences happen, to find their cause.
    const int dropped = player.DroppedPictures();
    if (dropped != lastDropped)
      std::fprintf(stderr, "dropped %d at %.3f s\n", dropped - lastDropped, player.Position() / 1e6);
    lastDropped = dropped;
    if (shown != lastShown && player.Position() > 1000000) {
      const double difference = player.SyncDifference() * 1000;
      sum += difference;
      if (difference > largest)
        std::fprintf(stderr, "a/v %.1f ms at %.3f s\n", difference, player.Position() / 1e6);
      largest = std::max(largest, difference);
      ++samples;
    }
    lastShown = shown;
    if (ended) app.quit();
  });
  poll.start(2);
  app.exec();
  const int dropped = player.DroppedPictures();
  const std::int64_t shown = player.ShownPictures();
  player.OnState = nullptr;
  player.Stop(true);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("cpu_s=%.2f mean_av_ms=%.1f max_av_ms=%.1f dropped=%d shown=%lld\n", cpu,
              samples ? sum / samples : 0.0, largest, dropped, static_cast<long long>(shown));
  return 0;
}
