/*
 * Keeps the console log as two texts, the bound log string and the pane's text, with a selection
 * in pane bytes whose end is the caret. Show and ForceShow copy the string into the pane and put
 * the caret at the start, while AppendToPane edits the pane alone at the selection.
 */
#include "ConsoleLogModel.h"

namespace telikon {

bool ConsoleLogModel::Show() {
    if (CharacterCount(logString_) <= kShowSkipLimit && paneText_ == logString_) {
        return false;
    }
    ForceShow();
    return true;
}

void ConsoleLogModel::ForceShow() {
    paneText_ = logString_;
    selectionStart_ = selectionEnd_ = 0;
}

void ConsoleLogModel::ClearPane() {
    SelectAllPane();
    AppendToPane({});
}

void ConsoleLogModel::SelectAllPane() {
    selectionStart_ = 0;
    selectionEnd_ = paneText_.size();
}

void ConsoleLogModel::AppendToPane(std::string_view text) {
    // Example: pane "abcd", selection 1..3 and text "X" give "aXd" with the caret at 2.
    paneText_.replace(selectionStart_, selectionEnd_ - selectionStart_, text);
    selectionStart_ += text.size();
    selectionEnd_ = selectionStart_;
}

void ConsoleLogModel::StartOperationLog(LogStart how) {
    if (how == LogStart::ReplaceOnFirstText) {
        SelectAllPane();
        return;
    }
    ClearPane();
    logString_.clear();
    Show();
}

std::size_t ConsoleLogModel::CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) {
            ++count;  // continuation bytes belong to the character before
        }
    }
    return count;
}

}  // namespace telikon
