/*
 * Carries out the undo and redo commands on the open database. Register adds both commands with
 * their enable checks, and both handlers lead into Step. Step takes the newest step from the
 * document's edit history and applies its change through the document's saving path. It then
 * rebuilds the tree, keeps the selection and hands the step back to the history.
 */
#include "mainwnd/undo_commands.h"

#include <optional>
#include <utility>

#include "app/string_ids.h"
#include "database/edit_undo.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/kept_selection.h"
#include "mainwnd/tree_controller.h"

namespace quillet {

UndoCommands::UndoCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel)
    : context_(context), document_(document), tree_(tree), panel_(panel) {}

void UndoCommands::Register(CommandRegistry& commands) {
  commands.Add(
      command::kUndo, [this] { OnUndo(); }, [this] { return document_.IsOpen() && document_.Steps().CanUndo(); });
  commands.Add(
      command::kRedo, [this] { OnRedo(); }, [this] { return document_.IsOpen() && document_.Steps().CanRedo(); });
}

void UndoCommands::OnUndo() { Step(true); }

void UndoCommands::OnRedo() { Step(false); }

void UndoCommands::Step(bool undo) {
  EditUndo& steps = document_.Steps();
  // The enable checks are repeated because OnUndo and OnRedo are public and can be called without
  // them.
  if (!document_.IsOpen() || !(undo ? steps.CanUndo() : steps.CanRedo())) return;
  // The step leaves the history here; only a settled step reaches Undone or Redone below.
  EditStep step = undo ? steps.TakeUndo() : steps.TakeRedo();
  const DatabaseChange& change = undo ? step.undo : step.redo;

  // The selection, by place: the records are made anew where the tree is built again.
  const PswDatabase& db = document_.Database();
  const KeptSelection selection(tree_, db);

  // An empty result means the change was refused.
  const std::optional<int> message = document_.Saving([&](PswDatabase& database) { return change(database); });
  if (!message) {
    // Its record went with another program's change, which the window shows already.
    context_.Tell(string_id::kChangeRefusedOnReload);
    return;
  }
  // The panel is emptied after the refill because its account came from the old lists.
  tree_.Fill(db.Categories());
  panel_.Clear();
  selection.SelectAgain(tree_, db);

  if (!document_.SettleStep(*message, change)) return;
  if (undo)
    steps.Undone(std::move(step));
  else
    steps.Redone(std::move(step));
}

}  // namespace quillet
