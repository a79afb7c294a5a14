// The world-log presentation and the answers of its dialogs, until their own
// files replace these empty definitions.
#include "screens/adventure/adventure_screen.h"

namespace NUI
{
bool CAdventureScreen::PresentLogEntry(CObjectBase *) { return false; }
bool CAdventureScreen::ShowInteractiveObjectDialog(NWorld::IWorldDialogLogEntry *) { return false; }
bool CAdventureScreen::OnMBYes(const SGameMessage &) { return false; }
bool CAdventureScreen::OnMBNo(const SGameMessage &) { return false; }
void CAdventureScreen::HireAtDwelling(int32_t) {}
void CAdventureScreen::OnSpellSelected(const NDb::SSpell *, CObjectBase *) {}
void CAdventureScreen::Upgrade(NWorld::CHero *, int32_t, int32_t, int32_t) {}
bool CAdventureScreen::ServeNetwork(int32_t, int32_t) { return false; }
void CAdventureScreen::TakeChest(CObjectBase *, int32_t, int32_t) {}
} // namespace NUI
