// A window tree and input of our own for the scroll tests: windows with
// class names, styles and rectangles, children in z-order (top first), and
// every input call written down as one line.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qm27/hscroll/window_system.h"

namespace qm27::hscroll::testing {

class FakeDesktop : public IWindowTree, public IDesktopInput {
 public:
  static constexpr WindowId kDesktopWindow = 1;

  FakeDesktop() { windows_[kDesktopWindow] = {"#32769", 0, {0, 0, 1920, 1080}, kNoWindow, {}}; }

  WindowId Add(WindowId parent, std::string className, Rect rect, uint32_t style = 0) {
    const WindowId id = next_++;
    windows_[id] = {std::move(className), style, rect, parent, {}};
    windows_[parent].children.push_back(id);
    return id;
  }

  Point pointer{100, 100};
  WindowId underPointer = kDesktopWindow;
  bool swapped = false;
  HtmlViewScroll htmlResult = HtmlViewScroll::kScrolled;
  std::vector<std::string> calls;

  WindowId Desktop() override { return kDesktopWindow; }
  WindowId WindowAt(Point) override { return underPointer; }
  WindowId ChildAt(WindowId parent, Point p) override {
    for (const WindowId child : windows_[parent].children) {
      const Rect& r = windows_[child].rect;
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return child;
    }
    return kNoWindow;
  }
  std::string ClassName(WindowId w) override { return Find(w) ? Find(w)->className : std::string(); }
  uint32_t Style(WindowId w) override { return Find(w) ? Find(w)->style : 0; }
  Rect ScreenRect(WindowId w) override { return Find(w) ? Find(w)->rect : Rect{}; }
  WindowId Parent(WindowId w) override { return Find(w) ? Find(w)->parent : kNoWindow; }
  WindowId FirstChild(WindowId w) override {
    return Find(w) && !Find(w)->children.empty() ? Find(w)->children.front() : kNoWindow;
  }
  WindowId NextSibling(WindowId w) override { return Sibling(w, +1); }
  WindowId PreviousSibling(WindowId w) override { return Sibling(w, -1); }
  std::vector<WindowId> Descendants(WindowId w) override {
    std::vector<WindowId> all;
    if (!Find(w)) return all;
    for (const WindowId child : Find(w)->children) {
      all.push_back(child);
      const auto below = Descendants(child);
      all.insert(all.end(), below.begin(), below.end());
    }
    return all;
  }

  Point PointerPosition() override { return pointer; }
  void MovePointer(Point p) override {
    pointer = p;
    calls.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  bool ButtonsSwapped() override { return swapped; }
  void ClickPrimaryButton(bool rightButtonEvents) override {
    calls.push_back(rightButtonEvents ? "click right" : "click left");
  }
  void PostMessage(WindowId w, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    calls.push_back("post " + Describe(w, message, wParam, lParam));
  }
  void SendMessage(WindowId w, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    calls.push_back("send " + Describe(w, message, wParam, lParam));
  }
  HtmlViewScroll ScrollHtmlView(WindowId w, int dx) override {
    calls.push_back("html " + std::to_string(w) + " " + std::to_string(dx));
    return htmlResult;
  }

 private:
  struct Window {
    std::string className;
    uint32_t style;
    Rect rect;
    WindowId parent;
    std::vector<WindowId> children;
  };

  Window* Find(WindowId w) {
    const auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
  }
  WindowId Sibling(WindowId w, int step) {
    if (!Find(w) || !Find(Find(w)->parent)) return kNoWindow;
    const auto& siblings = Find(Find(w)->parent)->children;
    const auto at = std::find(siblings.begin(), siblings.end(), w) - siblings.begin();
    const auto next = at + step;
    return next >= 0 && next < static_cast<long>(siblings.size()) ? siblings[static_cast<size_t>(next)]
                                                                  : kNoWindow;
  }
  static std::string Describe(WindowId w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    char text[96];
    std::snprintf(text, sizeof text, "%llu 0x%04X %llu 0x%08llX", static_cast<unsigned long long>(w), message,
                  static_cast<unsigned long long>(wParam),
                  static_cast<unsigned long long>(static_cast<uint32_t>(lParam)));
    return text;
  }

  std::map<WindowId, Window> windows_;
  WindowId next_ = 2;
};

}  // namespace qm27::hscroll::testing
