/*
 * Carries out a combat spell: works out damage and durations, changes the units struck or blessed,
 * plays their animations and logs the result. CastSpell reads the caster's figures into an SCast
 * and ApplySpell picks a handler by spell id. A time value runs through the whole path: a handler
 * takes the moment the cast animation ends and answers when its targets have finished reacting,
 * and the caster's own end time is built on that answer. One log line travels along, begun by the
 * cast prefix and finished by the handlers. The two queries at the end read back effects that such
 * casts have laid.
 */
#include "world/combat/combat_spell_cast.h"

#include <algorithm>

#include "console/console_buffer.h"
#include "misc/string_utils.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/combat_spell_rules.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_spell.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// The chain's search bound: farther than any two cells of an arena.
constexpr float CHAIN_DISTANCE_BOUND = 16777215.0f;
// Counts the first target too, so the chain jumps at most three times.
constexpr int32_t CHAIN_MAX_HITS = 4;
// Time in ms between a chain hit's damage and the struck unit's hit or death animation.
constexpr uint32_t CHAIN_HIT_DELAY = 500;
constexpr uint32_t SLOWING_HIT_DELAY = 1000;

// Declared ahead because ApplySpell calls it, while its body stands further down, next to
// CastChainSpell.
uint32_t RunChain(uint32_t time, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, bool noVisuals, CCombatLogLine *log);

// What a cast needs to know of the caster, read once.
struct SCast
{
	NDb::SSpell *spell = nullptr;
	ICombatBase *caster = nullptr;
	// Null when the cast has no valid target; handlers that need one are guarded by
	// NeedsTargetUnit.
	ICombatBase *target = nullptr;
	bool turnBased = true;
	bool noVisuals = false;
	int32_t power = 0;
	int32_t casterLevel = 0;
	// The caster's level in the spell's school. It is also stored as the power of the effects
	// laid, which GetDefenceBlessingBonus reads later.
	int32_t level = 0;

	// Which of the figures count depends on the spell: power for most effects, the school level
	// for the slowing hit.
	int32_t Duration(int32_t spellId) const { return GetSpellDuration(turnBased, spellId, power, level, casterLevel); }
};

// Ends the log line as well. When called for several units, the first call writes the line and the
// later ones find it empty.
void ShowOn(const SCast &cast, ICombatBase *unit, uint32_t time, CCombatLogLine *log)
{
	if (cast.noVisuals)
		return;
	unit->ShowSpellVisual(time, cast.spell, nullptr, false);
	log->End();
}

// Starts the line that the handler continues, for example "Human Hero cast X to Y." followed by "
// Make 36 damage. 2 creatures die." A caster that is neither hero nor creature gets the spell name
// without a prefix.
void WriteCastPrefix(const SCast &cast, CCombatLogLine *log)
{
	if (dynamic_cast<ICombatHero *>(cast.caster) != nullptr)
		*log << GetPlayerKindPrefix(cast.caster) << "Hero cast ";
	else if (dynamic_cast<ICombatCreature *>(cast.caster) != nullptr)
		*log << GetPlayerKindPrefix(cast.caster) << cast.caster->GetName() << " cast ";
	*log << GetTextOrMissing(cast.spell->name.GetPtr());
	if (cast.target != nullptr)
		*log << " to " << cast.target->GetName();
	*log << ".";
}

// The caster's side when it has the skill, else the target alone.
void CollectBlessed(const SCast &cast, int32_t skill, nstl::vector<CPtr<ICombatBase>> *units)
{
	// The list may stay empty, when there is neither the skill with a valid army nor a target; the
	// callers' loops then do nothing.
	units->clear();
	ICombatArmy *army = cast.caster->GetArmy();
	if (cast.caster->HasSkill(skill) && IsValid(army))
		army->GetActiveUnits(units);
	else if (cast.target != nullptr)
		units->push_back(cast.target);
}

uint32_t CastDefenceBlessing(const SCast &cast, uint32_t t, CCombatLogLine *log)
{
	nstl::vector<CPtr<ICombatBase>> units;
	CollectBlessed(cast, SKILL_MASS_BLESSING, &units);
	const int32_t duration = cast.Duration(NSpellId::DEFENCE_BLESSING);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		unit->AddSpellEffect(cast.spell, duration, cast.level);
		ShowOn(cast, unit, t, log);
	}
	return t;
}

// Adds up the separate hits and deals them as one blow, so there is a single reaction. At power
// 11, school level 1 and caster level 4 there are 3 hits of 15, 45 in all.
uint32_t CastMagicHits(const SCast &cast, uint32_t t, CCombatLogLine *log)
{
	ICombatBase *target = cast.target;
	const int32_t hits = GetMagicHitCount(cast.level, cast.casterLevel);
	const int32_t damage = GetSpellDamage(NSpellId::MAGIC_HITS, cast.level, cast.power);
	int32_t total = 0;
	// Each hit is reduced and rounded down on its own: with resistance 15 becomes 12, and three
	// hits make 36.
	for (int32_t i = 0; i < hits; ++i)
		total += ReduceSpellDamage(damage, target);
	const int32_t killed = static_cast<int32_t>(target->TakeDamage(t, total));
	// Asked after TakeDamage, since the blow decides whether the unit plays its death or its hit.
	const uint32_t result = target->IsDead() ? target->PlayDeath(t) : target->PlayHit(t, nullptr, false, 0);
	*log << " Make " << total << " damage. " << killed << " creatures die.";
	log->End();
	return result;
}

// Lifts the spell given in removed before laying the new one, so the target does not carry both.
// CastStrengthen does the reverse for WEAKEN.
uint32_t CastOpposite(const SCast &cast, uint32_t t, int32_t removed, CCombatLogLine *log)
{
	cast.target->RemoveSpellEffect(NDb::Get<NDb::SSpell>(removed));
	cast.target->AddSpellEffect(cast.spell, cast.Duration(GetSpellId(cast.spell)), cast.level);
	ShowOn(cast, cast.target, t, log);
	return t;
}

uint32_t CastStrengthen(const SCast &cast, uint32_t t, CCombatLogLine *log)
{
	nstl::vector<CPtr<ICombatBase>> units;
	CollectBlessed(cast, SKILL_MASS_STRENGTHEN, &units);
	const int32_t duration = cast.Duration(NSpellId::STRENGTHEN);
	NDb::SSpell *weaken = NDb::Get<NDb::SSpell>(NSpellId::WEAKEN);
	for (const CPtr<ICombatBase> &unit : units)
	{
		if (!IsValid(unit))
			continue;
		unit->RemoveSpellEffect(weaken);
		unit->AddSpellEffect(cast.spell, duration, cast.level);
		// Shows the visual directly instead of through ShowOn, leaving the log line open until the
		// loop is done.
		if (!cast.noVisuals)
			unit->ShowSpellVisual(t, cast.spell, nullptr, false);
	}
	log->End();
	return t;
}

// Damage lands at t, but the reaction plays SLOWING_HIT_DELAY later, after the spell's visual has
// begun.
uint32_t CastSlowingHit(const SCast &cast, uint32_t t, CCombatLogLine *log)
{
	ICombatBase *target = cast.target;
	const int32_t damage = ReduceSpellDamage(GetSpellDamage(NSpellId::SLOWING_HIT, cast.level, cast.power), target);
	const int32_t killed = static_cast<int32_t>(target->TakeDamage(t, damage));
	// Only a survivor loses its place on the bar and takes the effect; a stack killed by the
	// damage goes straight to its death animation.
	if (!target->IsDead())
	{
		target->ResetATB(t);
		target->ShowSpellVisual(t, cast.spell, nullptr, false);
		target->AddSpellEffect(cast.spell, cast.Duration(NSpellId::SLOWING_HIT), cast.level);
	}
	const uint32_t later = t + SLOWING_HIT_DELAY;
	const uint32_t result = target->IsDead() ? target->PlayDeath(later) : target->PlayHit(later, nullptr, false, 0);
	*log << " Make " << damage << " damage. " << killed << " creatures die.";
	log->End();
	return result;
}

// Spells 5, 6, 7, 8 and 10 act on their target unit.
bool NeedsTargetUnit(int32_t spellId)
{
	return spellId == NSpellId::MAGIC_HITS || spellId == NSpellId::CHAIN || spellId == NSpellId::WEAKEN ||
		spellId == NSpellId::FREEZE || spellId == NSpellId::SLOWING_HIT;
}

// Answers when the spell's consequences end. Handlers that only lay effects answer t unchanged;
// the damaging ones answer the end of the reaction.
uint32_t ApplySpell(const SCast &cast, uint32_t t, CCombatLogLine *log)
{
	const int32_t id = GetSpellId(cast.spell);
	// Handlers for these spells use the target without a check, so a missing one has to stop here.
	// The line is still ended, so the cast prefix gets written.
	if (NeedsTargetUnit(id) && cast.target == nullptr)
	{
		log->End();
		return t;
	}
	switch (id)
	{
	case NSpellId::DEFENCE_BLESSING:
		return CastDefenceBlessing(cast, t, log);
	case NSpellId::MAGIC_HITS:
		return CastMagicHits(cast, t, log);
	case NSpellId::CHAIN:
		return RunChain(t, cast.spell, cast.caster, cast.target, cast.noVisuals, log);
	case NSpellId::WEAKEN:
		return CastOpposite(cast, t, NSpellId::STRENGTHEN, log);
	case NSpellId::FREEZE:
		cast.target->AddSpellEffect(cast.spell, cast.Duration(NSpellId::FREEZE), cast.level);
		ShowOn(cast, cast.target, t, log);
		return t;
	case NSpellId::STRENGTHEN:
		return CastStrengthen(cast, t, log);
	case NSpellId::SLOWING_HIT:
		return CastSlowingHit(cast, t, log);
	case NSpellId::EARTHQUAKE:
		*log << "cast earthquake. does nothing.";
		log->End();
		return t;
	default:
		log->End();
		return t;
	}
}
} // namespace

CCombatLogLine &CCombatLogLine::operator<<(const nstl::wstring &more)
{
	if (bEnabled)
		text += more;
	return *this;
}

CCombatLogLine &CCombatLogLine::operator<<(const char *more)
{
	// A null string is skipped, so a missing name or text leaves a gap rather than failing.
	if (bEnabled && more != nullptr)
		text += NStr::ToWideString(nstl::string(more));
	return *this;
}

CCombatLogLine &CCombatLogLine::operator<<(int32_t value)
{
	if (bEnabled)
		text += NStr::ToWideString(nstl::string(std::to_string(value).c_str()));
	return *this;
}

void CCombatLogLine::End()
{
	if (!bEnabled || text.empty())
		return;
	if (IConsoleBuffer *console = GetConsoleBuffer(); console != nullptr)
		console->WriteW(CONSOLE_CHANNEL_GENERAL, text, CONSOLE_WHITE, false);
	// Emptying the text lets the same object collect another line and keeps the destructor from
	// writing this one twice.
	text.clear();
}

// Any missing link from unit to army to player yields the AI prefix. The answer is a string
// literal, so nobody frees it.
const char *GetPlayerKindPrefix(ICombatBase *unit)
{
	ICombatArmy *army = IsValid(unit) ? unit->GetArmy() : nullptr;
	IPlayer *player = IsValid(army) ? army->GetPlayer() : nullptr;
	return IsValid(player) && player->IsHuman() ? "Human " : "AI ";
}

uint32_t CastSpell(NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target)
{
	if (spell == nullptr || !IsValid(caster) || !IsValid(caster->GetCombat()))
		return 0;
	ICombat *combat = caster->GetCombat();
	const uint32_t now = static_cast<uint32_t>(combat->GetTime());
	if (!IsValid(target))
		target = nullptr;
	// Both units begin their action before anything is played or changed, and this happens for
	// ability spells too, which then leave without any effect.
	caster->BeginAction();
	if (target != nullptr)
		target->BeginAction();
	if (spell->school == NDb::SSpell::ABILITY_SCHOOL)
		return now;

	// The figures are read before the spell acts, so a blessing that reaches the caster does not
	// alter its own strength or duration.
	SCast cast;
	cast.spell = spell;
	cast.caster = caster;
	cast.target = target;
	cast.turnBased = combat->IsTurnBased();
	cast.noVisuals = combat->IsNoVisuals();
	cast.power = caster->GetSpellPower();
	cast.casterLevel = caster->GetLevel();
	cast.level = caster->GetSchoolLevel(spell);

	CCombatLogLine log(!cast.noVisuals);
	// Without visuals no cast animation is played and the spell takes hold at the present time.
	uint32_t t = now;
	if (!cast.noVisuals)
	{
		t = caster->PlayCast(now, target, spell);
		WriteCastPrefix(cast, &log);
	}
	// ApplySpell runs first, as the argument, so FaceTarget receives the time at which the
	// targets' reactions are over.
	const uint32_t end = caster->FaceTarget(ApplySpell(cast, t, &log), target);
	if (!cast.noVisuals)
	{
		const CVec3 point = target != nullptr ? *target->GetPosition() : *caster->GetPosition();
		// Stamped with the start of the cast, not with t or end.
		combat->AddEvent(new CCombatEventSpell(combat->GetVersionTracker(), GetSpellId(spell), now, point, caster, target));
	}
	return end;
}

// A chain apart from an ordinary cast: it opens its own log line, without a cast prefix, and plays
// no cast animation.
uint32_t CastChainSpell(uint32_t time, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, bool noVisuals)
{
	CCombatLogLine log(!noVisuals);
	return RunChain(time, spell, caster, target, noVisuals, &log);
}

namespace
{
// The chain continues the cast's log line.
uint32_t RunChain(uint32_t time, NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, bool noVisuals, CCombatLogLine *log)
{
	if (spell == nullptr || !IsValid(caster) || !IsValid(target) || !IsValid(caster->GetCombat()))
	{
		log->End();
		return time;
	}
	ICombat *combat = caster->GetCombat();
	nstl::vector<CPtr<ICombatBase>> candidates;
	// Both sides are candidates because the chain does not tell friend from foe. The attacker's
	// units come first; this order decides which unit a random index picks among equals, so
	// changing it changes outcomes.
	for (int side : {1, 0})
	{
		ICombatArmy *army = combat->GetArmy(side);
		if (!IsValid(army))
			continue;
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetActiveUnits(&units);
		for (const CPtr<ICombatBase> &unit : units)
			candidates.push_back(unit);
	}
	// Damage before resistance. At power 10 and school level 2 it is 180, so the hits are 180, 90,
	// 45 and 22.
	int32_t damage = GetSpellDamage(NSpellId::CHAIN, caster->GetSchoolLevel(spell), caster->GetSpellPower());
	*log << " Make " << damage << " damage. ";

	nstl::vector<CPtr<ICombatBase>> hit;
	ICombatBase *struck = target;
	uint32_t t = time;
	uint32_t c = time;
	for (int32_t i = 0; damage > 0;)
	{
		c = t;
		if (!noVisuals)
		{
			struck->BeginAction();
			c = struck->ShowSpellVisual(t, spell, nullptr, false);
		}
		// Recorded before the search below; otherwise the unit would be its own nearest neighbour,
		// and the chain could return to earlier victims.
		hit.push_back(struck);
		const int32_t killed = static_cast<int32_t>(struck->TakeDamage(t, ReduceSpellDamage(damage, struck)));
		const uint32_t after = struck->IsDead() ? struck->PlayDeath(t + CHAIN_HIT_DELAY) : struck->PlayHit(t + CHAIN_HIT_DELAY, nullptr, false, 0);
		// The hit is over when both the visual and the reaction are, whichever lasts longer.
		c = std::max(c, after);
		*log << killed << " " << (struck->GetArmy() == caster->GetArmy() ? "our " : "enemy ") << struck->GetName() << " die. ";

		nstl::vector<ICombatBase *> nearest;
		float best = CHAIN_DISTANCE_BOUND;
		for (const CPtr<ICombatBase> &candidate : candidates)
		{
			if (!IsValid(candidate) || std::find(hit.begin(), hit.end(), candidate) != hit.end())
				continue;
			const float distance = combat->GetDistance(struck, candidate);
			if (distance < best)
			{
				// A strictly nearer unit discards the ties gathered so far; units at exactly the
				// same distance share the draw below.
				best = distance;
				nearest.clear();
				nearest.push_back(candidate);
			}
			else if (distance == best && !nearest.empty())
				nearest.push_back(candidate);
		}
		if (nearest.empty())
			break;
		CRMVersionTracker *tracker = combat->GetVersionTracker();
		// Without visuals one extra number is drawn and dropped. Draws advance the tracker's
		// random sequence, so adding or removing one shifts the results that follow.
		if (noVisuals)
			tracker->Random();
		const uint64_t draw = static_cast<uint32_t>(tracker->Random());
		// Scales a 32-bit draw to an index below the list size without a division: with three
		// units, a draw of half the range gives index 1. A number is drawn even for a single
		// candidate.
		struck = nearest[static_cast<size_t>((draw * nearest.size()) >> 32)];
		damage /= 2;
		++i;
		// The next hit starts when this one's animations end.
		t = c;
		// Tested after the search and the draw, so the fourth hit still uses up random numbers
		// when another unit is left.
		if (i >= CHAIN_MAX_HITS)
			break;
	}
	log->End();
	return c;
}
} // namespace

int32_t GetDefenceBlessingBonus(ICombatBase *unit)
{
	if (!IsValid(unit))
		return 0;
	CSpellEffect *effect = dynamic_cast<CSpellEffect *>(unit->FindSpellEffect(NDb::Get<NDb::SSpell>(NSpellId::DEFENCE_BLESSING)));
	if (!IsValid(effect))
		return 0;
	// The power is the caster's school level at the time of the cast; levels 0 and 1 share the
	// default.
	switch (effect->GetPower())
	{
	case 2:
		return 5;
	case 3:
		return 8;
	default:
		return 3;
	}
}

float GetSpellEffectTurns(ICombatBase *unit)
{
	if (!IsValid(unit) || !IsValid(unit->GetCombat()))
		return 0.0f;
	CSpellEffect *effect = dynamic_cast<CSpellEffect *>(unit->FindSpellEffect(NDb::Get<NDb::SSpell>(NSpellId::FREEZE)));
	if (!IsValid(effect))
		return 0.0f;
	const float turn = RPGStatsCurveScaled(unit->GetCombat()->IsTurnBased());
	// Guards the division below against a turn length of zero.
	if (turn <= 0.0f)
		return 0.0f;
	// An effect laid at power 8 lasts 8 x 0.25 turns, so this answers about 2 right after the
	// cast.
	return static_cast<float>(static_cast<uint32_t>(effect->GetDuration())) / turn;
}
} // namespace NWorld
