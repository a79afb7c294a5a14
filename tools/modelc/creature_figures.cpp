/*
 * Builds the bone lists of the demo creatures and the keys of their motions. A table pairs each
 * kind's name with a body plan, a scale and its bones; FindCreatureBones returns the bones, and
 * MakeCreatureMotion uses the plan to pick the function that writes the tracks. Those functions
 * refer to bones by name, so renaming a bone in a list means renaming it in the plan's motions
 * too. Every plan lists the same nine names first and in the same order, and extra bones follow
 * them.
 */
#include "tools/modelc/creature_figures.h"

#include <map>

namespace NModelc
{
using namespace NAnimation;

namespace
{
// The plan selects the motion function, so a new value needs a case of its own in
// MakeCreatureMotion; without one, its motions are reported as unknown.
enum class EPlan
{
	STANDING,
	BEAST,
	FLIER,
	ENGINE,
};

struct SCreatureKind
{
	EPlan plan;
	// The size the bones were built with, by which MoveRoot multiplies its distances.
	float scale;
	std::vector<SFigureBone> bones;
};

const CVec3 X(1, 0, 0);
const CVec3 Y(0, 1, 0);
const CVec3 Z(0, 0, 1);

// Z up, facing -Y, as the standing figure; bulk widens the body, head sizes the head.
std::vector<SFigureBone> MakeStandingBones(float s, float bulk, float head)
{
	// Bulk widens x and y but leaves the height alone. For the sprite (s 0.6, bulk 0.9) the body
	// box is 0.27 wide and 0.33 high, while its head, which ignores bulk, is 0.255 wide.
	auto box = [&](float x, float y, float z) { return CVec3(x * s * bulk, y * s * bulk, z * s); };
	// A parent is an index into this list, -1 for a root. The feet meet the ground at any s, since
	// 0.9 - 0.05 - 0.85 = 0 before scaling. "Effect1" hangs on index 4, "Bm_J_5", at the far end
	// of that arm; the camera is not scaled.
	return {
		{"Bm_J_1", -1, CVec3(0, 0, 0.9f) * s, box(0.45f, 0.25f, 0.25f), CVec3(0, 0, -0.05f) * s},
		{"Bm_J_2", 0, CVec3(0, 0, 0.2f) * s, box(0.5f, 0.3f, 0.55f), CVec3(0, 0, 0)},
		{"Bm_J_3", 1, CVec3(0, 0, 0.6f) * s, CVec3(0.25f, 0.25f, 0.3f) * (s * head), CVec3(0, 0, 0), true},
		{"Bm_J_4", 1, CVec3(-0.33f * bulk, 0, 0.5f) * s, box(0.14f, 0.14f, 0.65f), CVec3(0, 0, -0.65f) * s, true},
		{"Bm_J_5", 1, CVec3(0.33f * bulk, 0, 0.5f) * s, box(0.14f, 0.14f, 0.65f), CVec3(0, 0, -0.65f) * s, true},
		{"Bm_J_6", 0, CVec3(-0.13f * bulk, 0, -0.05f) * s, box(0.17f, 0.17f, 0.85f), CVec3(0, 0, -0.85f) * s},
		{"Bm_J_7", 0, CVec3(0.13f * bulk, 0, -0.05f) * s, box(0.17f, 0.17f, 0.85f), CVec3(0, 0, -0.85f) * s},
		{"Effect1", 4, CVec3(0, 0, -0.65f) * s, CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"camera", -1, CVec3(0, -6, 1.6f), CVec3(0, 0, 0), CVec3(0, 0, 0)},
	};
}

// Hindquarters on the root, the chest ahead of them, the head in front; the
// legs hang from the chest and the hindquarters down to the ground.
std::vector<SFigureBone> MakeBeastBones()
{
	// The root stands at 0.8 and the chest keeps that height, so 0.3 down to a leg's bone and 0.5
	// along the leg ends at 0. A change to the root's height must be matched in all four legs.
	return {
		{"Bm_J_1", -1, CVec3(0, 0.45f, 0.8f), CVec3(0.7f, 0.7f, 0.55f), CVec3(0, 0, -0.3f)},
		{"Bm_J_2", 0, CVec3(0, -0.75f, 0), CVec3(0.8f, 0.9f, 0.65f), CVec3(0, 0, -0.35f)},
		{"Bm_J_3", 1, CVec3(0, -0.55f, 0.05f), CVec3(0.45f, 0.6f, 0.45f), CVec3(0, -0.2f, -0.25f), true},
		{"Bm_J_4", 1, CVec3(-0.25f, 0, -0.3f), CVec3(0.17f, 0.17f, 0.5f), CVec3(0, 0, -0.5f), true},
		{"Bm_J_5", 1, CVec3(0.25f, 0, -0.3f), CVec3(0.17f, 0.17f, 0.5f), CVec3(0, 0, -0.5f), true},
		{"Bm_J_6", 0, CVec3(-0.25f, 0, -0.3f), CVec3(0.17f, 0.17f, 0.5f), CVec3(0, 0, -0.5f), true},
		{"Bm_J_7", 0, CVec3(0.25f, 0, -0.3f), CVec3(0.17f, 0.17f, 0.5f), CVec3(0, 0, -0.5f), true},
		{"Effect1", 2, CVec3(0, -0.5f, 0), CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"camera", -1, CVec3(0, -6, 1.6f), CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"tail", 0, CVec3(0, 0.35f, 0.1f), CVec3(0.08f, 0.08f, 0.4f), CVec3(0, 0, -0.4f), true},
	};
}

// A body hovering above the ground, wings (the trim) spread to the sides of
// the chest, the head raised in front and a long tail behind.
std::vector<SFigureBone> MakeFlierBones(float s)
{
	// Each wing box is 1.6 long and shifted 0.8 outwards, so its inner edge lies at the bone and a
	// turn about Y swings it from the shoulder. The legs end at 1.5 - 0.3 - 0.5 = 0.7 times s,
	// clear of the ground.
	return {
		{"Bm_J_1", -1, CVec3(0, 0.2f, 1.5f) * s, CVec3(0.6f, 0.8f, 0.6f) * s, CVec3(0, 0, -0.3f) * s},
		{"Bm_J_2", 0, CVec3(0, -0.6f, 0.1f) * s, CVec3(0.75f, 1.0f, 0.7f) * s, CVec3(0, 0, -0.35f) * s},
		{"Bm_J_3", 1, CVec3(0, -0.7f, 0.45f) * s, CVec3(0.4f, 0.7f, 0.4f) * s, CVec3(0, -0.3f, -0.2f) * s, true},
		{"Bm_J_4", 1, CVec3(-0.35f, 0, 0.2f) * s, CVec3(1.6f, 0.9f, 0.06f) * s, CVec3(-0.8f, 0, 0) * s, true},
		{"Bm_J_5", 1, CVec3(0.35f, 0, 0.2f) * s, CVec3(1.6f, 0.9f, 0.06f) * s, CVec3(0.8f, 0, 0) * s, true},
		{"Bm_J_6", 0, CVec3(-0.22f, 0, -0.3f) * s, CVec3(0.15f, 0.15f, 0.5f) * s, CVec3(0, 0, -0.5f) * s},
		{"Bm_J_7", 0, CVec3(0.22f, 0, -0.3f) * s, CVec3(0.15f, 0.15f, 0.5f) * s, CVec3(0, 0, -0.5f) * s},
		{"Effect1", 2, CVec3(0, -0.7f, 0) * s, CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"camera", -1, CVec3(0, -6, 1.6f), CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"tail", 0, CVec3(0, 0.4f, 0) * s, CVec3(0.22f, 1.4f, 0.22f) * s, CVec3(0, 0.7f, -0.11f) * s},
	};
}

// A cart on four wheels (Bm_J_4, Bm_J_6, Bm_J_7 and "wheel"), a housing on
// it (Bm_J_2) with a top (Bm_J_3) and the throwing arm (Bm_J_5) whose tip
// is where shots leave.
std::vector<SFigureBone> MakeEngineBones()
{
	// The wheel bones lie at the wheels' centres, 0.45 - 0.15 = 0.3 high, and the boxes are 0.6
	// tall and shifted down by 0.3, so the wheels touch the ground and spin about their middle.
	return {
		{"Bm_J_1", -1, CVec3(0, 0, 0.45f), CVec3(1.0f, 1.5f, 0.3f), CVec3(0, 0, -0.1f)},
		{"Bm_J_2", 0, CVec3(0, 0.2f, 0.2f), CVec3(0.5f, 0.5f, 0.55f), CVec3(0, 0, 0), true},
		{"Bm_J_3", 1, CVec3(0, 0, 0.55f), CVec3(0.3f, 0.3f, 0.25f), CVec3(0, 0, 0), true},
		{"Bm_J_4", 0, CVec3(-0.55f, -0.5f, -0.15f), CVec3(0.1f, 0.6f, 0.6f), CVec3(0, 0, -0.3f)},
		{"Bm_J_5", 1, CVec3(0, -0.3f, 0.4f), CVec3(0.12f, 0.12f, 1.1f), CVec3(0, 0, 0), true},
		{"Bm_J_6", 0, CVec3(-0.55f, 0.5f, -0.15f), CVec3(0.1f, 0.6f, 0.6f), CVec3(0, 0, -0.3f)},
		{"Bm_J_7", 0, CVec3(0.55f, 0.5f, -0.15f), CVec3(0.1f, 0.6f, 0.6f), CVec3(0, 0, -0.3f)},
		{"Effect1", 4, CVec3(0, 0, 1.1f), CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"camera", -1, CVec3(0, -6, 1.6f), CVec3(0, 0, 0), CVec3(0, 0, 0)},
		{"wheel", 0, CVec3(0.55f, -0.5f, -0.15f), CVec3(0.1f, 0.6f, 0.6f), CVec3(0, 0, -0.3f)},
	};
}

const std::map<std::string, SCreatureKind> &GetKinds()
{
	// Built on the first call and not changed afterwards, so pointers into it stay valid. The
	// scale of an entry must equal the s given to its bone maker, or the root's travel will not
	// fit the body.
	static const std::map<std::string, SCreatureKind> kinds = {
		{"humanoid", {EPlan::STANDING, 1.0f, MakeStandingBones(1.0f, 1.0f, 1.0f)}},
		{"sprite", {EPlan::STANDING, 0.6f, MakeStandingBones(0.6f, 0.9f, 1.7f)}},
		{"golem", {EPlan::STANDING, 1.25f, MakeStandingBones(1.25f, 1.6f, 0.8f)}},
		{"beast", {EPlan::BEAST, 1.0f, MakeBeastBones()}},
		{"wyrm", {EPlan::FLIER, 1.0f, MakeFlierBones(1.0f)}},
		{"leviathan", {EPlan::FLIER, 1.35f, MakeFlierBones(1.35f)}},
		{"engine", {EPlan::ENGINE, 1.0f, MakeEngineBones()}},
	};
	return kinds;
}

// The degrees are successive keys about one fixed axis. Equal first and last values let a motion
// loop or return to rest; only the deaths end elsewhere.
void Rotate(STrackGroup *group, const char *bone, float d, const CVec3 &axis, const std::vector<float> &degrees)
{
	SetOrientationKeys(&AddTrack(group, bone).orientation, d, axis, degrees);
}

// The blow's marks: the cut start, the blow and the cut end.
void AddBlowMarks(STrackGroup *group, float d)
{
	// With d = 2 the marks fall at 0.2, 1 and 1.8.
	AddTextKey(group, d * 0.1f, "B_cut");
	AddTextKey(group, d * 0.5f, "action");
	AddTextKey(group, d * 0.9f, "E_cut");
}

// The root's orientation and position together (one track carries both).
void MoveRoot(STrackGroup *group, const SCreatureKind &kind, float d, const CVec3 &axis, const std::vector<float> &degrees, const CVec3 &direction,
	const std::vector<float> &amounts)
{
	STransformTrack &root = AddTrack(group, "Bm_J_1");
	// Without degrees the track gets no orientation keys, and the axis goes unused.
	if (!degrees.empty())
		SetOrientationKeys(&root.orientation, d, axis, degrees);
	// The rest offset already includes the kind's size, so only the distances are scaled: the
	// flier's fall of 1.2 becomes 1.62 for the leviathan, whose root rests at 2.025. The direction
	// should have length 1.
	std::vector<float> scaled;
	for (float amount : amounts)
		scaled.push_back(amount * kind.scale);
	SetPositionKeys(&root.position, d, GetRestOffset(kind.bones, "Bm_J_1"), direction, scaled);
}

bool MakeStandingMotion(const SCreatureKind &kind, const std::string &motion, float d, STrackGroup *group)
{
	if (motion == "idle00")
	{
		Rotate(group, "Bm_J_2", d, X, {0, 4, 0, -4, 0});
		Rotate(group, "Bm_J_3", d, Y, {0, -6, 0, 6, 0});
		AddTextKey(group, d * 0.5f, "action");
	}
	else if (motion == "move")
	{
		// Opposite signs keep the legs half a cycle apart, and each arm swings against the leg on
		// its own side.
		Rotate(group, "Bm_J_6", d, X, {25, 0, -25, 0, 25});
		Rotate(group, "Bm_J_7", d, X, {-25, 0, 25, 0, -25});
		Rotate(group, "Bm_J_4", d, X, {-20, 0, 20, 0, -20});
		Rotate(group, "Bm_J_5", d, X, {20, 0, -20, 0, 20});
		// Two lifts per cycle, matching the two keys at which both legs pass through 0.
		MoveRoot(group, kind, d, X, {}, Z, {0, 0.05f, 0, 0.05f, 0});
	}
	else if (motion == "attack")
	{
		Rotate(group, "Bm_J_5", d, X, {0, 120, 150, 20, 0});
		Rotate(group, "Bm_J_2", d, X, {0, -8, 10, 4, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "rangeattack")
	{
		// Both arms raised ahead, aiming, and the shot at the middle.
		Rotate(group, "Bm_J_4", d, X, {0, -80, -95, -90, 0});
		Rotate(group, "Bm_J_5", d, X, {0, -80, -95, -90, 0});
		Rotate(group, "Bm_J_2", d, X, {0, -5, -8, -5, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "cast")
	{
		Rotate(group, "Bm_J_4", d, X, {0, -150, -170, -150, 0});
		Rotate(group, "Bm_J_5", d, X, {0, -150, -170, -150, 0});
		Rotate(group, "Bm_J_3", d, X, {0, -10, -15, -10, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "hit")
	{
		Rotate(group, "Bm_J_2", d, X, {0, -18, -6, 0});
		Rotate(group, "Bm_J_3", d, X, {0, -12, 0, 0});
	}
	else if (motion == "death")
	{
		// The root sinks 0.75 of its 0.9 height while the body tips over, and the keys end in that
		// pose.
		MoveRoot(group, kind, d, X, {0, 30, 70, 90}, CVec3(0, 0, -1), {0, 0.2f, 0.5f, 0.75f});
		AddTextKey(group, d * 0.6f, "action");
	}
	else
		return false;
	return true;
}

bool MakeBeastMotion(const SCreatureKind &kind, const std::string &motion, float d, STrackGroup *group)
{
	if (motion == "idle00")
	{
		Rotate(group, "Bm_J_3", d, X, {0, 6, 0, -4, 0});
		Rotate(group, "tail", d, Y, {0, 15, 0, -15, 0});
		AddTextKey(group, d * 0.5f, "action");
	}
	else if (motion == "move")
	{
		// Diagonal pairs of legs swing together.
		Rotate(group, "Bm_J_4", d, X, {30, 0, -30, 0, 30});
		Rotate(group, "Bm_J_7", d, X, {30, 0, -30, 0, 30});
		Rotate(group, "Bm_J_5", d, X, {-30, 0, 30, 0, -30});
		Rotate(group, "Bm_J_6", d, X, {-30, 0, 30, 0, -30});
		MoveRoot(group, kind, d, X, {}, Z, {0, 0.06f, 0, 0.06f, 0});
	}
	else if (motion == "attack" || motion == "rangeattack" || motion == "cast")
	{
		// Rears, then lunges with the head low.
		Rotate(group, "Bm_J_2", d, X, {0, -12, 18, 5, 0});
		Rotate(group, "Bm_J_3", d, X, {0, -20, 35, 10, 0});
		// The beast faces -Y, so the negative amount pulls it back 0.1 before it goes 0.4 ahead.
		MoveRoot(group, kind, d, X, {}, CVec3(0, -1, 0), {0, -0.1f, 0.4f, 0.2f, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "hit")
	{
		Rotate(group, "Bm_J_2", d, Y, {0, 10, -6, 0});
		Rotate(group, "Bm_J_3", d, X, {0, -20, -5, 0});
	}
	else if (motion == "death")
	{
		// Sinking 0.45 from 0.8 leaves the root at 0.35, half the 0.7 width of its box, so the
		// body comes to lie on its side.
		MoveRoot(group, kind, d, Y, {0, 30, 70, 90}, CVec3(0, 0, -1), {0, 0.1f, 0.3f, 0.45f});
		AddTextKey(group, d * 0.6f, "action");
	}
	else
		return false;
	return true;
}

bool MakeFlierMotion(const SCreatureKind &kind, const std::string &motion, float d, STrackGroup *group)
{
	if (motion == "idle00")
	{
		// The wings point opposite ways, so opposite angles about Y raise and lower them together.
		Rotate(group, "Bm_J_4", d, Y, {0, 20, 0, -20, 0});
		Rotate(group, "Bm_J_5", d, Y, {0, -20, 0, 20, 0});
		Rotate(group, "tail", d, Z, {0, 10, 0, -10, 0});
		MoveRoot(group, kind, d, X, {}, Z, {0, 0.1f, 0, 0.1f, 0});
		AddTextKey(group, d * 0.5f, "action");
	}
	else if (motion == "move")
	{
		// Nine values make two wing beats in the time of the tail's single sway.
		Rotate(group, "Bm_J_4", d, Y, {0, 45, 0, -45, 0, 45, 0, -45, 0});
		Rotate(group, "Bm_J_5", d, Y, {0, -45, 0, 45, 0, -45, 0, 45, 0});
		Rotate(group, "tail", d, Z, {0, 8, 0, -8, 0});
	}
	else if (motion == "attack" || motion == "rangeattack" || motion == "cast")
	{
		// The head rises, then strikes down; the wings beat once.
		Rotate(group, "Bm_J_3", d, X, {0, -25, 40, 10, 0});
		Rotate(group, "Bm_J_2", d, X, {0, -10, 15, 0, 0});
		Rotate(group, "Bm_J_4", d, Y, {0, 35, -20, 0, 0});
		Rotate(group, "Bm_J_5", d, Y, {0, -35, 20, 0, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "hit")
	{
		Rotate(group, "Bm_J_2", d, X, {0, -20, -5, 0});
		Rotate(group, "Bm_J_4", d, Y, {0, 30, 0});
		Rotate(group, "Bm_J_5", d, Y, {0, -30, 0});
	}
	else if (motion == "death")
	{
		// Falls to the ground and rolls onto its side.
		MoveRoot(group, kind, d, Y, {0, 20, 60, 90}, CVec3(0, 0, -1), {0, 0.4f, 1.0f, 1.2f});
		Rotate(group, "Bm_J_4", d, Y, {0, 40, 60, 70});
		AddTextKey(group, d * 0.6f, "action");
	}
	else
		return false;
	return true;
}

bool MakeEngineMotion(const SCreatureKind &kind, const std::string &motion, float d, STrackGroup *group)
{
	if (motion == "idle00")
	{
		Rotate(group, "Bm_J_3", d, Z, {0, 10, 0, -10, 0});
		AddTextKey(group, d * 0.5f, "action");
	}
	else if (motion == "move")
	{
		// Quarter turns are needed: a single step from 0 to -360 would join two equal
		// orientations, and the wheels would stand still.
		for (const char *wheel : {"Bm_J_4", "Bm_J_6", "Bm_J_7", "wheel"})
			Rotate(group, wheel, d, X, {0, -90, -180, -270, -360});
	}
	else if (motion == "attack" || motion == "rangeattack" || motion == "cast")
	{
		// The arm is drawn back, then thrown forward.
		Rotate(group, "Bm_J_5", d, X, {0, 40, -70, -20, 0});
		AddBlowMarks(group, d);
	}
	else if (motion == "hit")
		Rotate(group, "Bm_J_1", d, Y, {0, 6, -6, 3, 0});
	else if (motion == "death")
	{
		MoveRoot(group, kind, d, Y, {0, 15, 25}, CVec3(0, 0, -1), {0, 0.1f, 0.2f});
		Rotate(group, "Bm_J_5", d, X, {0, 60, 90});
		AddTextKey(group, d * 0.6f, "action");
	}
	else
		return false;
	return true;
}
} // namespace

// The pointer leads into the shared table: the caller does not own it, and it stays valid for the
// rest of the run.
const std::vector<SFigureBone> *FindCreatureBones(const std::string &kind)
{
	const auto found = GetKinds().find(kind);
	return found != GetKinds().end() ? &found->second.bones : nullptr;
}

// An unknown kind or motion leaves the group untouched, because both names are checked before a
// track is added.
bool MakeCreatureMotion(const std::string &kind, const std::string &motion, float duration, STrackGroup *group)
{
	const auto found = GetKinds().find(kind);
	if (found == GetKinds().end())
		return false;
	const SCreatureKind &creature = found->second;
	bool known = false;
	switch (creature.plan)
	{
	case EPlan::STANDING:
		known = MakeStandingMotion(creature, motion, duration, group);
		break;
	case EPlan::BEAST:
		known = MakeBeastMotion(creature, motion, duration, group);
		break;
	case EPlan::FLIER:
		known = MakeFlierMotion(creature, motion, duration, group);
		break;
	case EPlan::ENGINE:
		known = MakeEngineMotion(creature, motion, duration, group);
		break;
	}
	// Placed after the switch so that each plan's death gets the fade.
	if (known && motion == "death")
	{
		// The body and its trim fade out over the last half.
		AddFadeOut(group, kind, duration);
		// The trim goes by its own name, such as "beast_trim", and needs a second fade to vanish
		// with the body.
		AddFadeOut(group, kind + "_trim", duration);
	}
	return known;
}
} // namespace NModelc
