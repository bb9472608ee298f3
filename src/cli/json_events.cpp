/*
 * Writes one JSON line per event to a single stream and flushes after each, so a reading script
 * sees it at once. Each input gets its own clock at its first progress event. Progress throttles
 * output and estimates the remaining time from that clock, and Done measures the input's time from
 * it. Done, Failed and Skipped count results for the final Summary.
 */
#include "cli/json_events.h"

#include "cli/progress_display.h"
#include "common/json_text.h"

namespace vm::cli {
namespace {

// Enough for a script's progress bar, not a flood.
constexpr auto kProgressGap = std::chrono::milliseconds(250);

double SecondsSince(TJsonEvents::TClock::time_point start) {
  return std::chrono::duration<double>(TJsonEvents::TClock::now() - start).count();
}

}  // namespace

TJsonEvents::TInputClock& TJsonEvents::ClockOf(const std::string& input) {
  // The start time is set only when the entry is created, so later calls keep the time of the
  // first event.
  auto [at, fresh] = clocks_.try_emplace(input);
  if (fresh) at->second.started = TClock::now();
  return at->second;
}

void TJsonEvents::Line(const std::string& json) {
  std::fprintf(out_, "%s\n", json.c_str());
  std::fflush(out_);
}

void TJsonEvents::Progress(const std::string& input, std::int64_t current, std::int64_t total, int fps,
                           const char* pass) {
  TInputClock& clock = ClockOf(input);
  if (clock.startedAt < 0) clock.startedAt = current;
  const int percent = ProgressPercent(current, total);
  const auto now = TClock::now();
  // A line goes out only when the percent differs from the last one shown. After the first line,
  // it also needs 250 ms or more since that last one.
  if (percent == clock.lastPercent || (clock.lastPercent >= 0 && now - clock.lastShown < kProgressGap))
    return;
  clock.lastPercent = percent;
  clock.lastShown = now;
  TJsonObject json;
  json.Add("event", "progress").Add("input", input);
  if (pass) json.Add("pass", pass);
  if (percent >= 0)
    json.Add("percent", percent);
  else
    json.AddNull("percent");
  json.Add("fps", fps);
  // The rest at the speed measured since the first event; unknown until there is one.
  const double elapsed = SecondsSince(clock.started);
  const std::int64_t done = current - clock.startedAt;
  // Suppose the first event came at 10 s of a 100 s source and, 10 s later, the position is 30 s.
  // Then 20 s are done and 70 s are left, so eta_s = 10 × 70 / 20 = 35.
  if (total > 0 && current < total && done > 0 && elapsed >= 0.5)
    json.Add("eta_s", elapsed * static_cast<double>(total - current) / static_cast<double>(done));
  else
    json.AddNull("eta_s");
  Line(json.Text());
}

void TJsonEvents::Done(const std::string& input, const std::string& output, const std::string& note) {
  ++done_;
  const auto known = clocks_.find(input);
  // For an input with no progress event, the time runs from the object's creation.
  const double seconds = SecondsSince(known != clocks_.end() ? known->second.started : runStarted_);
  TJsonObject line;
  line.Add("event", "done")
      .Add("input", input)
      .Add("output", output)
      .Add("seconds", seconds)
      .Add("check", "ok");
  if (!note.empty()) line.Add("note", note);
  Line(line.Text());
}

void TJsonEvents::Failed(const std::string& input, const std::string& reason) {
  ++failed_;
  Line(TJsonObject().Add("event", "failed").Add("input", input).Add("reason", reason).Text());
}

void TJsonEvents::Skipped(const std::string& input, const std::string& reason) {
  ++skipped_;
  Line(TJsonObject().Add("event", "skipped").Add("input", input).Add("reason", reason).Text());
}

void TJsonEvents::Summary() {
  Line(TJsonObject()
           .Add("event", "summary")
           .Add("done", done_)
           .Add("failed", failed_)
           .Add("skipped", skipped_)
           .Add("seconds", SecondsSince(runStarted_))
           .Text());
}

}  // namespace vm::cli
