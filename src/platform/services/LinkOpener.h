#pragma once
// Opening a link the way a phone does: a store page or a web page in the browser, a mailto:
// link in the mail composer. The game hands over the whole link and never runs a shell.
//
//   std::string why;
//   if (!Services::Get().links().Open("https://example.org/page", &why)) Log::Warning(why);
//
// Main thread only.

#include <string>

namespace engine {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // True when the link was handed to the system; false with the reason in `error`.
  virtual bool Open(const std::string& url, std::string* error) = 0;
};

// The stand-in: checks the link the way the system would (a scheme, no spaces or control
// characters), opens nothing, and writes each link it was given to "links.jsonl".
class StandInLinkOpener : public LinkOpener {
 public:
  explicit StandInLinkOpener(class Services& services) : services_(services) {}
  bool Open(const std::string& url, std::string* error) override;

  // Why the system would refuse `url`; empty when it takes it.
  static std::string Refusal(const std::string& url);

 private:
  Services& services_;
};

}  // namespace engine
