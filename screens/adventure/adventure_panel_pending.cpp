// The interface panel, until its own files replace these empty definitions.
#include "screens/adventure/adventure_screen.h"

namespace NUI
{
// These handlers post no command and change no state. A program may hold only one definition of
// each member, so this unit cannot be linked together with adventure_panel.cpp or
// adventure_lists.cpp, which define the same functions.
bool CAdventureScreen::OnEndOfTurn(const SGameMessage &) { return false; }
bool CAdventureScreen::OnSpellBookWindow(const SGameMessage &) { return false; }
bool CAdventureScreen::OnMainMenuScreen(const SGameMessage &) { return false; }
bool CAdventureScreen::OnFlipFloor(const SGameMessage &) { return false; }
bool CAdventureScreen::OnFogOfWar(const SGameMessage &) { return false; }
bool CAdventureScreen::OnAdvHeroScreen(const SGameMessage &) { return false; }
bool CAdventureScreen::OnAdvInventary(const SGameMessage &) { return false; }
bool CAdventureScreen::OnAdvShowTown(const SGameMessage &) { return false; }
bool CAdventureScreen::OnExitTown(const SGameMessage &) { return false; }
bool CAdventureScreen::OnMBShowWindow(const SGameMessage &) { return false; }
bool CAdventureScreen::OnMBNextHero(const SGameMessage &) { return false; }
bool CAdventureScreen::OnChildClick(IWindow *, int32_t, int32_t) { return false; }
// The real handler answers true for entries behind the front one; here the answer is false for
// every index.
bool CAdventureScreen::OnChildDoubleClick(IWindow *, int32_t, int32_t) { return false; }
void CAdventureScreen::OnTurnChange() {}
void CAdventureScreen::SyncLists() {}
// CAdventureScreen::Init calls both fill functions, so they need bodies for the program to link
// even while they do nothing.
void CAdventureScreen::FillHeroList() {}
void CAdventureScreen::FillTownList() {}
void CAdventureScreen::DrawCalendar(CUIVisitor *) {}
void CAdventureScreen::ShowCalendarTooltip(const CVec2 &) {}
} // namespace NUI
