/*
 * Turns pointer input and frame times into a text file and back. The recorder is told of events as
 * they enter the boundary, holds them, and writes them with the time step when the next frame
 * starts, one JSON line per frame. The replay checks the header line when opened, then parses one
 * line per frame and enters its events into a boundary in the recorded order. Both sides share one
 * table of event names, and a damaged line stops the replay for good, with its file and line
 * number as the error.
 */
#include "platform/input/InputRecording.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr const char* kMagic = "lumora-input";
constexpr int kVersion = 1;
constexpr int kFlushFrames = 60;

struct KindName {
  RawPointerKind kind;
  const char* name;
};
// Used for both writing and reading: a kind missing here would be recorded as "?", which the
// replay refuses as unknown.
constexpr KindName kKinds[] = {
    {RawPointerKind::MouseDown, "md"},  {RawPointerKind::MouseMove, "mm"},  {RawPointerKind::MouseUp, "mu"},
    {RawPointerKind::FingerDown, "fd"}, {RawPointerKind::FingerMove, "fm"}, {RawPointerKind::FingerUp, "fu"},
    {RawPointerKind::Cancel, "c"},
};

const char* NameOf(RawPointerKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "?";
}

bool IsFinger(RawPointerKind kind) {
  return kind == RawPointerKind::FingerDown || kind == RawPointerKind::FingerMove || kind == RawPointerKind::FingerUp;
}

// Shortest text that reads back to the same float / double.
std::string Number(float v) {
  char text[32];
  // Nine significant digits tell any two floats apart, as 17 do for doubles below: 0.1f is written
  // as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

// --- Recorder ---------------------------------------------------------------------------

std::unique_ptr<InputRecorder> InputRecorder::Create(const std::filesystem::path& file, const RecordingHeader& header,
                                                     std::string* error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<InputRecorder> recorder(new InputRecorder());
  recorder->out_.open(file, std::ios::binary | std::ios::trunc);
  if (!recorder->out_) {
    if (error) *error = "cannot write the recording " + file.string();
    return nullptr;
  }
  nlohmann::json first = {{"recording", kMagic}, {"version", kVersion},   {"level", header.level},
                          {"scene", header.scene}, {"seed", nullptr},     {"offline", header.offline},
                          {"width", header.width}, {"height", header.height}};
  if (header.seed) first["seed"] = *header.seed;
  recorder->out_ << first.dump() << '\n';
  // Flushed at once, so that a run that dies before the first periodic flush still leaves a
  // readable header.
  recorder->out_.flush();
  return recorder;
}

InputRecorder::~InputRecorder() { Close(); }

// The boundary must outlive the recorder, or Close must come first, because Close calls the
// boundary to remove the tap.
void InputRecorder::Attach(PointerBoundary& boundary) {
  boundary_ = &boundary;
  boundary.SetTap(this);
}

// Harmless to repeat. Events that entered after the last frame start belong to no frame line and
// are not written.
void InputRecorder::Close() {
  if (boundary_) boundary_->SetTap(nullptr);
  boundary_ = nullptr;
  if (out_.is_open()) out_.close();
}

void InputRecorder::OnPointerEntered(const RawPointerEvent& event) { pending_.push_back(event); }

// Pending events go on the line of the frame starting now, since they entered before it. A touch
// at mid-surface by finger 3 adds "in":[["fd",0.5,0.5,3]] after the time step.
void InputRecorder::OnFrameStart(double realDelta) {
  if (!out_.is_open()) return;
  std::string line = "{\"dt\":" + Number(realDelta);
  if (!pending_.empty()) {
    line += ",\"in\":[";
    for (size_t i = 0; i < pending_.size(); ++i) {
      const RawPointerEvent& e = pending_[i];
      if (i) line += ',';
      line += "[\"";
      line += NameOf(e.kind);
      line += '"';
      if (e.kind != RawPointerKind::Cancel) line += "," + Number(e.x) + "," + Number(e.y);
      if (IsFinger(e.kind)) line += "," + std::to_string(e.finger);
      line += ']';
    }
    line += ']';
    pending_.clear();
  }
  line += "}\n";
  out_ << line;
  // Flushes at frames 60, 120 and so on, which limits what a crash can lose.
  if (++frames_ % kFlushFrames == 0) out_.flush();
}

// --- Replay -----------------------------------------------------------------------------

std::string InputReplay::Where() const { return file_.string() + ":" + std::to_string(line_); }

// Setting error_ also makes failed() true, after which Next refuses to read on.
bool InputReplay::Fail(const std::string& what) {
  error_ = Where() + ": " + what;
  return false;
}

std::unique_ptr<InputReplay> InputReplay::Open(const std::filesystem::path& file, std::string* error) {
  std::unique_ptr<InputReplay> replay(new InputReplay());
  replay->file_ = file;
  replay->line_ = 1;
  // Reports through the caller's error rather than error_, since the half-built replay is
  // discarded.
  auto fail = [&](const std::string& what) -> std::unique_ptr<InputReplay> {
    if (error) *error = replay->Where() + ": " + what;
    return nullptr;
  };
  replay->in_.open(file, std::ios::binary);
  if (!replay->in_) return fail("cannot read the recording");
  std::string text;
  if (!std::getline(replay->in_, text)) return fail("empty file, not a recording");
  try {
    const nlohmann::json first = nlohmann::json::parse(text);
    // value() uses its default only for an absent key; a key of the wrong type throws and is
    // reported as a damaged first line below.
    if (!first.is_object() || first.value("recording", std::string()) != kMagic)
      return fail("not a recording (its first line does not say \"recording\":\"lumora-input\")");
    if (first.value("version", 0) != kVersion)
      return fail("recording version " + first.value("version", nlohmann::json()).dump() + ", this game reads " +
                  std::to_string(kVersion));
    RecordingHeader& h = replay->header_;
    h.level = first.value("level", std::string());
    h.scene = first.value("scene", std::string());
    // A null or absent seed leaves h.seed empty, which keeps it distinct from a recorded seed of
    // 0.
    if (first.contains("seed") && !first["seed"].is_null()) h.seed = first["seed"].get<uint64_t>();
    h.offline = first.value("offline", false);
    h.width = first.value("width", 0);
    h.height = first.value("height", 0);
    // A missing size was read as 0 and is refused here, so an opened replay has sides of 1 to
    // 16384.
    if (h.width <= 0 || h.height <= 0 || h.width > 16384 || h.height > 16384)
      return fail("bad surface size " + std::to_string(h.width) + "x" + std::to_string(h.height));
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("damaged first line: ") + e.what());
  }
  return replay;
}

// Events are added as they are checked, so after a false result both outputs may be partly filled
// and must be ignored.
bool InputReplay::Next(double& realDelta, std::vector<RawPointerEvent>& events) {
  events.clear();
  if (failed() || !in_.is_open()) return false;
  std::string text;
  if (!std::getline(in_, text)) return false;  // the end: every frame was played
  // Counted only once a line was read, so at the end of the file Where() still names the last
  // line.
  ++line_;
  try {
    const nlohmann::json frame = nlohmann::json::parse(text);
    if (!frame.is_object() || !frame.contains("dt") || !frame["dt"].is_number())
      return Fail("a frame line needs a number \"dt\"");
    realDelta = frame["dt"].get<double>();
    // The negated comparison would refuse NaN as well as negative steps; 0 and 3600 themselves
    // pass.
    if (!(realDelta >= 0) || realDelta > 3600) return Fail("bad time step " + frame["dt"].dump());
    if (frame.contains("in")) {
      const nlohmann::json& list = frame["in"];
      if (!list.is_array()) return Fail("\"in\" is not a list of events");
      for (const nlohmann::json& item : list) {
        if (!item.is_array() || item.empty() || !item[0].is_string()) return Fail("an event is not [kind, ...]");
        const std::string name = item[0].get<std::string>();
        RawPointerEvent e;
        bool known = false;
        for (const KindName& k : kKinds)
          if (name == k.name) {
            e.kind = k.kind;
            known = true;
          }
        if (!known) return Fail("unknown event kind \"" + name + "\"");
        // The count includes the kind name: 1 for a cancel, 3 for a mouse event, 4 for a finger.
        // The message subtracts the name again.
        const size_t wanted = e.kind == RawPointerKind::Cancel ? 1 : IsFinger(e.kind) ? 4 : 3;
        if (item.size() != wanted) return Fail("event \"" + name + "\" needs " + std::to_string(wanted - 1) + " values");
        for (size_t i = 1; i < wanted; ++i)
          if (!item[i].is_number()) return Fail("event \"" + name + "\" has a value that is not a number");
        if (e.kind != RawPointerKind::Cancel) {
          e.x = item[1].get<float>();
          e.y = item[2].get<float>();
        }
        if (IsFinger(e.kind)) e.finger = item[3].get<int64_t>();
        events.push_back(e);
      }
    }
  } catch (const nlohmann::json::exception& e) {
    // Text that is not valid JSON ends here, such as a last line cut short in the middle.
    return Fail(std::string("damaged line: ") + e.what());
  }
  ++frames_;
  return true;
}

bool InputReplay::NextFrame(PointerBoundary& boundary, double& realDelta) {
  std::vector<RawPointerEvent> events;
  // Events enter the boundary only after their whole line was accepted, so a damaged line delivers
  // no input. False covers both the end and an error; failed() tells them apart.
  if (!Next(realDelta, events)) return false;
  for (const RawPointerEvent& e : events) boundary.Enter(e);
  return true;
}

}  // namespace engine
