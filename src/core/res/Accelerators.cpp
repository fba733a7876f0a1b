/*
 * Maps keys, each with a modifier set, to command IDs through one fixed table, which
 * acceleratorTable hands out as a read-only span. Ctrl plus a digit sends the registered-word
 * command of that digit. Copy, paste, cut and undo each have two keys: Ctrl+C or Ctrl+Insert,
 * Ctrl+V or Shift+Insert, Ctrl+X or Shift+Delete, Ctrl+Z or Alt+Backspace. No two rows share both
 * key and modifiers.
 */
#include "core/res/Accelerators.h"

namespace {
// Short aliases keep the table's modifier column narrow; None marks a key pressed alone.
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto None = Qt::NoModifier;

// clang-format off
const Accelerator table[] = {
    {Qt::Key_0,         Ctrl,  Cmd::Words[0]},
    {Qt::Key_1,         Ctrl,  Cmd::Words[1]},
    {Qt::Key_2,         Ctrl,  Cmd::Words[2]},
    {Qt::Key_3,         Ctrl,  Cmd::Words[3]},
    {Qt::Key_4,         Ctrl,  Cmd::Words[4]},
    {Qt::Key_5,         Ctrl,  Cmd::Words[5]},
    {Qt::Key_6,         Ctrl,  Cmd::Words[6]},
    {Qt::Key_7,         Ctrl,  Cmd::Words[7]},
    {Qt::Key_8,         Ctrl,  Cmd::Words[8]},
    {Qt::Key_9,         Ctrl,  Cmd::Words[9]},
    {Qt::Key_A,         Ctrl,  Cmd::EditSelectAll},
    {Qt::Key_C,         Ctrl,  Cmd::EditCopy},
    {Qt::Key_F,         Ctrl,  Cmd::Find},
    {Qt::Key_H,         Ctrl,  Cmd::Replace},
    {Qt::Key_N,         Ctrl,  Cmd::FileNew},
    {Qt::Key_O,         Ctrl,  Cmd::FileOpen},
    {Qt::Key_P,         Ctrl,  Cmd::FilePrint},
    {Qt::Key_S,         Ctrl,  Cmd::FileSave},
    {Qt::Key_V,         Ctrl,  Cmd::EditPaste},
    {Qt::Key_Backspace, Alt,   Cmd::EditUndo},
    {Qt::Key_Delete,    Shift, Cmd::EditCut},
    {Qt::Key_F3,        None,  Cmd::FindNextDown},
    {Qt::Key_F3,        Shift, Cmd::FindNextUp},
    {Qt::Key_F4,        None,  Cmd::Translucency},
    {Qt::Key_F6,        None,  Cmd::NextPane},
    {Qt::Key_F6,        Shift, Cmd::PrevPane},
    {Qt::Key_Insert,    Ctrl,  Cmd::EditCopy},
    {Qt::Key_Insert,    Shift, Cmd::EditPaste},
    {Qt::Key_X,         Ctrl,  Cmd::EditCut},
    {Qt::Key_Z,         Ctrl,  Cmd::EditUndo},
    // Added after the seed's table: Ctrl+P stays printing.
    {Qt::Key_P,         Ctrl | Shift, Cmd::Publish},
    {Qt::Key_F8,        None,  Cmd::NextFinding},
    {Qt::Key_F8,        Shift, Cmd::PreviousFinding},
};
// clang-format on
} // namespace

// The span views the static array, so it stays valid for the whole run, and rows come in table
// order.
std::span<const Accelerator> acceleratorTable()
{
    return table;
}
