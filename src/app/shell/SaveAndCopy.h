#pragma once

// The application's side of exports: the save dialog behind the export flows,
// the one alert for a failed export, and the clipboard for copied tables; and
// the alert that asks before a command goes on.

#include <exception>
#include <functional>
#include <string>

#include "app/common/Question.h"
#include "export/ExportFlows.h"

class QWidget;

namespace vx::SaveAndCopy {

// A modal save dialog over `parent`, filtered by the request's extension,
// proposing its suggested name.
ExportFlows::ChooseDestination saveDialog(QWidget* parent);

// Shows an error's message to the user.
using ShowError = std::function<void(const std::string& message)>;
// A modal alert over `parent`.
ShowError alert(QWidget* parent);

// A modal alert over the active window; true when the confirm button was chosen.
bool ask(const Question& question);

// Runs an export; any error it throws is shown once through `showError`.
void runExport(const std::function<void()>& flow, const ShowError& showError);

// Puts the text on the clipboard under each of the copy's types.
void putOnClipboard(const ExportFlows::ClipboardCopy& copy);

} // namespace vx::SaveAndCopy
