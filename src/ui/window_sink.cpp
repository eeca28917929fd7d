// Each report handed to the main window's own status area, notices and console.
#include "ui/window_sink.hpp"

#include "ui/main_window.hpp"

namespace diskorra::ui {

void WindowSink::setStatus(const std::string& text) { window_.setStatus(text); }
void WindowSink::setDetail(const std::string& text) { window_.setDetail(text); }
void WindowSink::setProgressMax(int max) { window_.setProgressMax(max); }
void WindowSink::setProgressPosition(int position) { window_.setProgressPosition(position); }
void WindowSink::refresh() { window_.refresh(); }
void WindowSink::notice(const std::string& text, const std::string& caption) { window_.notice(text, caption); }
void WindowSink::debugLog(const std::string& text) { window_.debugLog(text); }

} // namespace diskorra::ui
