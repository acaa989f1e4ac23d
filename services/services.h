#pragma once

// Everything outside the windows that the windows talk to, handed to the main
// window through its constructor so that tests can put in their own.

namespace cellwright::services {

class MessageBoxes;
class Clipboard;
class SaveDialog;
class ShellOpener;
class HelpViewer;
class OpenDialog;

struct Services
{
    MessageBoxes &boxes;
    Clipboard &clipboard;
    SaveDialog &saveDialog;
    ShellOpener &shell;
    HelpViewer &help;
    OpenDialog &openDialog;
};

} // namespace cellwright::services
