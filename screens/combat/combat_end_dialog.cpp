/*
 * Builds the awards text of a finished battle and shows it in a dialog whose exit ends the battle.
 * MakeCombatEndText only reads the combat and its armies; the caller passes the result to
 * ShowCombatEndDialog, which places the window in its parent. Both exit messages lead to Close,
 * which queues the close command and then detaches the window. The battle itself is not changed
 * here, only when the transceiver's command runs.
 */
#include "screens/combat/combat_end_dialog.h"

#include <string>

#include "misc/string_utils.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_end.h"

namespace NUI
{
namespace
{
const char16_t *const TITLE_FONT = u"<center><font face=Impact size=24>";
const char16_t *const BODY_FONT = u"<br><center><font face=System size=16>";

nstl::wstring Number(int32_t value)
{
	return NStr::ToWideString(nstl::string(std::to_string(value).c_str()));
}

// The creatures the side lost in the battle.
int32_t CreaturesLost(NWorld::ICombatArmy *army, uint32_t time)
{
	// A missing army counts as no losses, so the text can still be made with one side gone.
	if (!IsValid(army))
		return 0;
	nstl::vector<CPtr<NWorld::ICombatBase>> units;
	army->GetUnits(&units);
	int32_t lost = 0;
	// The cast skips units that are not creature stacks, such as a hero, which have no start count
	// to compare.
	for (const CPtr<NWorld::ICombatBase> &unit : units)
		if (auto *stack = dynamic_cast<NWorld::ICombatCreature *>(unit.GetPtr()); stack != nullptr && IsValid(unit))
		{
			// A stack of 20 with 13 left adds 7. One that grew from 20 to 25 gives -5 and adds 0,
			// so it cannot hide the losses of other stacks.
			const int32_t fallen = stack->GetStartCount() - unit->GetCountAt(time);
			lost += fallen > 0 ? fallen : 0;
		}
	return lost;
}

nstl::wstring HeroName(NWorld::ICombatArmy *army)
{
	// An army without a hero yields an empty name, which MakeCombatEndText uses to leave out the
	// experience line.
	NWorld::ICombatHero *hero = IsValid(army) ? army->GetHero() : nullptr;
	return IsValid(hero) ? hero->GetName() : nstl::wstring();
}
} // namespace

CCombatEndDialog::CCombatEndDialog(NWorld::ICombat *combat, NWorld::ITransceiver *transceiver, const nstl::wstring &message)
	: pCombat(combat), pTransceiver(transceiver), text(message)
{
	Subscribe();
}

void CCombatEndDialog::Subscribe()
{
	AddMemFunObserver<CCombatEndDialog>("MB_Button_Exit", &CCombatEndDialog::OnClose);
	AddMemFunObserver<CCombatEndDialog>("close_window", &CCombatEndDialog::OnClose);
}

void CCombatEndDialog::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	// The window works on its own clone, so the shared record stays as loaded. A record of another
	// type gives null for both.
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

bool CCombatEndDialog::OnClose(const SGameMessage &)
{
	Close();
	return true;
}

void CCombatEndDialog::Close()
{
	// Held while the parent lets go of it.
	const CObj<IWindow> self(this);
	// A dialog read from a damaged save may have no battle: nothing to close.
	if (IsValid(pTransceiver) && IsValid(pCombat))
		pTransceiver->AddCommand(new NWorld::CCloseCombat(pCombat));
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
}

int CCombatEndDialog::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddPtr(3, &pCombat);
	saver.AddPtr(4, &pTransceiver);
	saver.Add(5, &text);
	// The clone is not saved; it is made again from the record once that has been read.
	if (saver.IsReading())
		pInstance = pRecord.GetPtr() != nullptr ? dynamic_cast<NDb::SWindowSimple *>(pRecord->Clone()) : nullptr;
	return 0;
}

IWindow *ShowCombatEndDialog(IWindow *parent, NWorld::ICombat *combat, NWorld::ITransceiver *transceiver, const nstl::wstring &text)
{
	if (parent == nullptr)
		return nullptr;
	// This reference holds the dialog until AddChild; after the return the parent's reference
	// keeps it alive, so the caller gets a plain pointer.
	CObj<CCombatEndDialog> dialog = new CCombatEndDialog(combat, transceiver, text);
	dialog->InitByDesc(NDb::Get<NDb::SWindowSimple>(CCombatEndDialog::RECORD));
	int32_t pw = 0;
	int32_t ph = 0;
	parent->GetPlacement(nullptr, nullptr, &pw, &ph);
	int32_t w = 0;
	int32_t h = 0;
	dialog->GetPlacement(nullptr, nullptr, &w, &h);
	// Half of the spare room goes on each side: a dialog 400 wide in a parent 1024 wide starts at
	// 312.
	dialog->SetPlacement(static_cast<float>(pw - w) * 0.5f, static_cast<float>(ph - h) * 0.5f, static_cast<float>(w), static_cast<float>(h), 0xFFFF);
	dialog->Show(true);
	parent->AddChild(dialog, true);
	dialog->SetName("Options");
	if (IWindow *label = dialog->GetChild("Text", false))
		label->SetText(text);
	return dialog;
}

nstl::wstring MakeCombatEndText(NWorld::ICombat *combat, NWorld::IPlayer *player)
{
	if (!IsValid(combat) || !combat->IsFinished())
		return nstl::wstring();
	NWorld::ICombatArmy *loser = combat->GetLoserArmy();
	NWorld::ICombatArmy *winner = IsValid(loser) ? combat->GetEnemyArmy(loser) : nullptr;
	NWorld::ICombatArmy *sideTrue = combat->GetArmy(1);
	// A player who does not lead army 1 is taken to lead army 0, so "own" and "enemy" always
	// follow from this one test.
	NWorld::ICombatArmy *own = IsValid(sideTrue) && sideTrue->GetPlayer() == player ? sideTrue : combat->GetArmy(0);
	NWorld::ICombatArmy *enemy = IsValid(own) ? combat->GetEnemyArmy(own) : nullptr;
	const int32_t result = combat->GetResult();

	nstl::wstring text = TITLE_FONT;
	// The order matters: retreat and surrender are tested before the plain defeat, which would
	// match them too. An enemy who retreats or surrenders falls through to the victory title.
	if (!IsValid(loser))
		text += u"The battle is over";
	else if (loser == own && result == NWorld::COMBAT_RESULT_RETREAT)
		text += u"You have retreated";
	else if (loser == own && result == NWorld::COMBAT_RESULT_SURRENDER)
		text += u"You have surrendered";
	else if (loser == own)
		text += u"Defeat";
	else
		text += u"Victory!";

	const nstl::wstring winnerHero = HeroName(winner);
	if (IsValid(winner) && !winnerHero.empty())
		text += BODY_FONT + winnerHero + u" gains " + Number(NWorld::GetCombatExperience(loser, result)) + u" experience.";
	// Unit counts depend on the time asked for, so both sides are counted at the same moment of
	// the battle's clock.
	const uint32_t time = static_cast<uint32_t>(combat->GetTime());
	// The wstring is needed because two plain character pointers cannot be added.
	text += BODY_FONT + nstl::wstring(u"Your losses: ") + Number(CreaturesLost(own, time)) + u" creatures";
	text += BODY_FONT + nstl::wstring(u"Enemy losses: ") + Number(CreaturesLost(enemy, time)) + u" creatures";
	if (loser == own && result == NWorld::COMBAT_RESULT_SURRENDER)
		text += BODY_FONT + nstl::wstring(u"You paid ") + Number(own->GetSurrenderCost()) + u" gold for safe passage.";
	return text;
}
} // namespace NUI
