// The cinematic shots of combat events: which rule of the arena's camera set
// a shot comes from, the placement a camera record gives, and the
// controller that holds the camera until the arena's clock passes the
// event's end, then asks for the fade and hands the camera back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/matrix.h"
#include "screens/cameras/camera_factory.h"
#include "screens/combat/shots/combat_shot_choice.h"
#include "screens/combat/shots/simple_combat_controller.h"
#include "world/combat/combat_events.h"
#include "world/records/db_arena.h"
#include "world/state/version_tracker.h"

// Makes the controller's class id known to the loader; the save test below needs it to recreate
// the shot.
LINK_REGISTRATION_UNIT(CombatShots)

namespace
{
constexpr float PI = std::numbers::pi_v<float>;
float Rad(float degrees) { return degrees * PI / 180.0f; }

// A battle whose arena maps a point to the cell floor(x / 2), floor(y / 2).
class CShotCombat : public NWorld::ICombat
{
	OBJECT_NOCOPY_METHODS(CShotCombat);

public:
	CObj<NDb::SArenaDesc> arena;
	// Stands still until a test moves it, so a test decides exactly when a shot ends.
	int32_t time = 0;

	NDb::SArenaDesc *GetArenaDesc() override { return arena.GetPtr(); }
	int32_t GetTime() override { return time; }
	NWorld::TCombatCell PositionToCell(const CVec3 &p) override
	{
		// Floor and not a plain cast, so that x = -1 falls in cell -1 instead of 0. The fixture's
		// actor at (6, 8) gets cell (3, 4).
		return NWorld::TCombatCell(static_cast<int32_t>(std::floor(p.x / 2)), static_cast<int32_t>(std::floor(p.y / 2)));
	}
};

// A unit whose position, size, life and creature number the tests set directly. GetCell reports
// (0, 0), so an area rule can only match through the position and the battle's PositionToCell.
class CShotUnit : public NWorld::ICombatBase
{
	OBJECT_NOCOPY_METHODS(CShotUnit);

public:
	CVec3 position;
	bool large = false;
	bool dead = false;
	int32_t creature = 7;

	NWorld::ICombat *GetCombat() override { return nullptr; }
	NWorld::ICombatArmy *GetArmy() override { return nullptr; }
	const CVec3 *GetPosition() override { return &position; }
	bool IsLarge() override { return large; }
	void GetCell(int32_t *x, int32_t *y) override { *x = *y = 0; }
	bool OccupiesCell(int32_t, int32_t) override { return false; }
	void GetCells(NWorld::TCombatCells *cells) override { cells->clear(); }
	bool IsDead() override { return dead; }
	int32_t GetTypeID() override { return creature; }
};

// Remembers the last focus list it was given. Each call replaces the whole list, so an empty one
// after a shot shows that the controller cleared it.
class CFocusWorld : public NRender::IRenderWorld
{
	OBJECT_NOCOPY_METHODS(CFocusWorld);

public:
	nstl::vector<NRender::SFocusObject> focus;
	int lists = 0;

	CCTime *GetTime() override { return nullptr; }
	CFuncBase<SFBTransform> *FindObjectValue(CObjectBase *) override { return nullptr; }
	void Update(const SHMatrix *, uint32_t) override {}
	void SetObjectList(const nstl::vector<NRender::SFocusObject> &list) override
	{
		focus = list;
		++lists;
	}
	NSound::ISoundScene *GetSoundScene() override { return nullptr; }
	void SetWind(NDb::SWind *) override {}
};

// Counts the fades asked for, which lets a test tell one request at the end from none during the
// shot.
class CFadeCounter : public NUI::IFadeTurner
{
	OBJECT_NOCOPY_METHODS(CFadeCounter);

public:
	int fades = 0;
	void TurnFade() override { ++fades; }
};

} // namespace

// The stand-ins travel with a saved shot.
REGISTER_CLASS(0x7E57C0E1, CShotCombat)
REGISTER_CLASS(0x7E57C0E2, CFocusWorld)
REGISTER_CLASS(0x7E57C0E3, CFadeCounter)

namespace
{
// Sets up a battle with one actor, one target and an empty camera set, with cinematics on. A test
// adds rules or a default camera and then asks for a controller; without them the set yields no
// shot.
class CombatCameraShotsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The record cache is shared by the whole process. Cleared here and in TearDown, it keeps
		// the fallback set made by one test out of the others.
		NDb::ClearCache();
		NGlobal::SetVar("camera_cinematic", NGlobal::CValue(1), NGlobal::STORE_USER);
		tracker = NWorld::CreateVersionTracker();
		combat = new CShotCombat();
		combat->arena = new NDb::SArenaDesc();
		set = new NDb::SCamerasSet();
		// The arena has its own set from the start, so the fallback is reached only where a test
		// removes it.
		combat->arena->cameras = set.GetPtr();
		actor = new CShotUnit();
		target = new CShotUnit();
		// Both units stand at the same height and the target is 6 further along +Y, so the
		// direction of the event is atan2(6, 0), or 90 degrees.
		actor->position = CVec3(6, 8, 9);
		target->position = CVec3(6, 14, 9);
		renderWorld = new CFocusWorld();
		fade = new CFadeCounter();
	}
	void TearDown() override
	{
		// The variable is global too, so it is put back to off for tests outside this fixture.
		NGlobal::SetVar("camera_cinematic", NGlobal::CValue(0), NGlobal::STORE_USER);
		NDb::ClearCache();
	}

	// A camera record with its number, position (y up), rotation and anchor.
	NDb::SCamera *Camera(int32_t number, const CVec3 &position = CVec3(), const CVec3 &rotation = CVec3(), int32_t anchor = 0, float fov = 0)
	{
		CObj<NDb::SCamera> camera = new NDb::SCamera();
		camera->SetRecordNumber(number);
		camera->position = position;
		camera->rotation = rotation;
		camera->anchor = anchor;
		// A field of view of 0 means "use the record number", which is how the tests recognise the
		// chosen camera.
		camera->fov = fov != 0 ? fov : static_cast<float>(number);
		// The function returns a plain pointer while its own reference goes away, so the list has
		// to keep the record alive for the rest of the test.
		cameras.push_back(camera);
		return camera;
	}
	CObj<NWorld::ICombatEvent> Action(uint8_t kind, uint32_t end, NWorld::ICombatBase *to)
	{
		return new NWorld::CCombatEventAction(tracker, kind, end, actor, to);
	}
	// Asks through the real entry point, so the console variable, the arena and the event are all
	// checked. The returned reference owns the controller, or is null when there is no shot.
	CObj<ICameraController> Controller(NWorld::ICombatEvent *event, const SCameraPlacement &current = SCameraPlacement())
	{
		return NUI::CreateCombatCameraController(renderWorld, combat, event, current, fade);
	}

	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<CShotCombat> combat;
	CObj<NDb::SCamerasSet> set;
	CObj<CShotUnit> actor;
	CObj<CShotUnit> target;
	CObj<CFocusWorld> renderWorld;
	CObj<CFadeCounter> fade;
	nstl::vector<CObj<NDb::SCamera>> cameras;
	// Held for the same reason as the cameras: a rule gets its creature as a plain pointer.
	nstl::vector<CObj<NDb::SCreature>> creatures;
};

TEST_F(CombatCameraShotsTest, WithCinematicsOffNoEventGetsAShot)
{
	// With a default camera any action finds a shot, so the null results below can only come from
	// the variable.
	set->defaultCamera = Camera(5);
	NGlobal::SetVar("camera_cinematic", NGlobal::CValue(0), NGlobal::STORE_USER);
	EXPECT_FALSE(NUI::IsCameraCinematic());
	EXPECT_EQ(Controller(Action(0, 1000, target)), nullptr);
	NGlobal::SetVar("camera_cinematic", NGlobal::CValue(2), NGlobal::STORE_USER);
	EXPECT_FALSE(NUI::IsCameraCinematic()) << "only exactly 1 turns the shots on";
	NGlobal::SetVar("camera_cinematic", NGlobal::CValue(1), NGlobal::STORE_USER);
	EXPECT_NE(Controller(Action(0, 1000, target)), nullptr);
}

// The chosen camera shows in the placement's field of view: each test
// camera's is its record number.
float Chosen(const NDb::SCamerasSet *set, NWorld::ICombat *combat, NWorld::ICombatBase *unit, const CVec3 &point, int32_t key,
	const NDb::SSpell *spell = nullptr)
{
	SCameraPlacement placement;
	// 0 stands for "no shot", so the cameras used with this helper need a number other than 0. The
	// keeping record would also read as 0, because it leaves the field of view alone.
	placement.fov = 0;
	return NUI::ChooseCombatShot(point, set, &placement, combat, unit, key, spell) ? placement.fov : 0;
}

// Each case offers several rules at once, and the expected number tells which list won: 11 area,
// 12 unit, 13 or 15 angle, 14 default.
TEST_F(CombatCameraShotsTest, TheRulesAreTriedAreaUnitAngleDefault)
{
	// The actor stands on cell (3, 4) and the event's point lies straight
	// along +Y (90 degrees); camera n has field of view n.
	struct SCase
	{
		const char *what;
		// Lower x, lower y, upper x, upper y, in cells.
		CVec4 area;
		int32_t unitKey; // -1: no unit rule
		int32_t creature; // 0: any
		// Range of the first angle rule only; the second is fixed at (90, 180) for every case.
		CVec2 angles;
		bool withDefault;
		float expected; // 0: no shot
	};
	// In the first case cell (3, 4) is the upper corner of the area and still matches. Lowering
	// the upper x to 2 in the second shuts it out, though the unit and angle rules stay the same.
	const SCase cases[] = {
		{"the area's edges count", CVec4(0, 0, 3, 4), 0, 0, CVec2(80, 100), true, 11},
		{"a cell beyond the area falls to the unit rule", CVec4(0, 0, 2, 4), 0, 0, CVec2(80, 100), true, 12},
		{"the unit rule's creature matches", CVec4(4, 4, 5, 5), 0, 7, CVec2(80, 100), true, 12},
		{"another creature falls to the angles", CVec4(4, 4, 5, 5), 0, 8, CVec2(80, 100), true, 13},
		{"another event key falls to the angles", CVec4(0, 5, 3, 9), 1, 0, CVec2(80, 100), true, 13},
		{"90 degrees is in neither (0, 90) nor (90, 180)", CVec4(0, 5, 3, 9), -1, 0, CVec2(0, 90), true, 14},
		{"nothing matches and there is no default", CVec4(0, 5, 3, 9), -1, 0, CVec2(0, 90), false, 0},
	};
	for (const SCase &test : cases)
	{
		// A fresh set for each case, so no rule carries over from the one before.
		CObj<NDb::SCamerasSet> rules = new NDb::SCamerasSet();
		rules->areaRules.push_back({Camera(11), test.area});
		if (test.unitKey >= 0)
		{
			NDb::SCameraUnitRule rule;
			rule.camera = Camera(12);
			rule.eventKey = test.unitKey;
			// Leaving the rule's creature empty makes it match any unit. Otherwise the number is
			// held against the actor's creature, which is 7.
			if (test.creature != 0)
			{
				CObj<NDb::SCreature> creature = new NDb::SCreature();
				creature->SetRecordNumber(test.creature);
				creatures.push_back(creature);
				rule.creature = creature.GetPtr();
			}
			rules->unitRules.push_back(rule);
		}
		rules->angleRules.push_back({Camera(13), test.angles});
		rules->angleRules.push_back({Camera(15), CVec2(90, 180)});
		if (test.withDefault)
			rules->defaultCamera = Camera(14);
		// The point is the target's position, so the 90 degree direction is the same in every case
		// and only the rules vary.
		EXPECT_FLOAT_EQ(Chosen(rules, combat, actor, target->position, NUI::SHOT_KEY_MELEE), test.expected) << test.what;
	}
}

TEST_F(CombatCameraShotsTest, SpellRulesMatchOnlySpellEventsOfTheirSpell)
{
	// The two spells get no numbers and differ only as objects, which is enough because a rule
	// compares the pointer.
	CObj<NDb::SSpell> fireball = new NDb::SSpell();
	CObj<NDb::SSpell> frost = new NDb::SSpell();
	NDb::SCameraUnitRule rule;
	rule.camera = Camera(21);
	rule.eventKey = NUI::SHOT_KEY_SPELL;
	rule.spell = fireball.GetPtr();
	set->unitRules.push_back(rule);
	set->defaultCamera = Camera(22);
	EXPECT_FLOAT_EQ(Chosen(set, combat, actor, target->position, NUI::SHOT_KEY_SPELL, fireball), 21);
	// Frost has the right event key but is another object, so the rule fails on the spell. The
	// melee and shot lines already fail on the key.
	EXPECT_FLOAT_EQ(Chosen(set, combat, actor, target->position, NUI::SHOT_KEY_SPELL, frost), 22);
	EXPECT_FLOAT_EQ(Chosen(set, combat, actor, target->position, NUI::SHOT_KEY_MELEE), 22);
	EXPECT_FLOAT_EQ(Chosen(set, combat, actor, target->position, NUI::SHOT_KEY_SHOT), 22);
}

TEST_F(CombatCameraShotsTest, AnArenaWithoutASetUsesSetOne)
{
	// With no record here the lookup turns to set 1. The first check relies on the cache cleared
	// in SetUp, the next on the set created in between.
	combat->arena->cameras = nullptr;
	EXPECT_EQ(Controller(Action(0, 1000, target)), nullptr) << "no set 1 in the database yet";
	NDb::SCamerasSet *fallback = NDb::GetOrCreate<NDb::SCamerasSet>(1);
	ASSERT_NE(fallback, nullptr);
	fallback->defaultCamera = Camera(3);
	CObj<ICameraController> controller = Controller(Action(0, 1000, target));
	ASSERT_NE(controller, nullptr);
	EXPECT_FLOAT_EQ(static_cast<NUI::CSimpleCombatController *>(controller.GetPtr())->GetShot().fov, 3);
	// Stops at the arena check, before a set is looked up, so the fallback that now exists doesn't
	// help.
	combat->arena = nullptr;
	EXPECT_EQ(Controller(Action(0, 1000, target)), nullptr) << "no arena description, no shot";
}

// The rotation of a placement's angles: roll about Z, pitch about X, yaw about Y.
SHMatrix PlacementRotation(const SCameraPlacement &p)
{
	// Undoes what EulerAnglesYXZ does. The order of the factors matters: another one would give a
	// different matrix for cases that turn about more than one axis.
	CQuat zx;
	zx.Multiply(CQuat(p.roll, CVec3(0, 0, 1)), CQuat(p.pitch, CVec3(1, 0, 0)));
	CQuat q;
	q.Multiply(zx, CQuat(p.yaw, CVec3(0, 1, 0)));
	SHMatrix m = SHMatrix::Identity();
	QuatToMatrix(q, &m);
	return m;
}

TEST_F(CombatCameraShotsTest, ARecordsRotationBecomesTheSameRotationInThePlacement)
{
	struct SCase
	{
		CVec3 degrees;
		float yaw, pitch, roll; // radians, NAN: only the rebuilt rotation is checked
	};
	// A turn about a single axis keeps its angle in either order, so yaw, pitch and roll can be
	// stated outright. The mixed turns have different angles in the placement and are compared as
	// matrices.
	const SCase cases[] = {
		{CVec3(-20, 0, 0), 0, Rad(-20), 0},
		{CVec3(0, 35, 0), Rad(35), 0, 0},
		{CVec3(0, 0, 50), 0, 0, Rad(50)},
		{CVec3(10, -50, 70), NAN, NAN, NAN},
		{CVec3(-60, 120, -30), NAN, NAN, NAN},
	};
	for (const SCase &test : cases)
	{
		SCameraPlacement placement;
		// Anchor 0 leaves the shot unturned. With no unit the direction is 0, so an anchored
		// record would have been turned by a quarter.
		NUI::ApplyCombatShot(*Camera(1, CVec3(1, 2, 3), test.degrees, 0, 45), CVec3(), nullptr, &placement);
		EXPECT_FLOAT_EQ(placement.distance, 0);
		EXPECT_FLOAT_EQ(placement.fov, 45);
		EXPECT_NEAR(placement.target.x, 1, 1e-6);
		EXPECT_NEAR(placement.target.y, -3, 1e-6) << "y up becomes z up";
		EXPECT_NEAR(placement.target.z, 2, 1e-6);
		// NAN marks the cases without stated angles; it equals nothing, itself included, so it has
		// to be asked for with isnan.
		if (!std::isnan(test.yaw))
		{
			EXPECT_NEAR(placement.yaw, test.yaw, 1e-5);
			EXPECT_NEAR(placement.pitch, test.pitch, 1e-5);
			EXPECT_NEAR(placement.roll, test.roll, 1e-5);
		}
		// Builds the expected rotation from the record's degrees in the X, Y, Z order that
		// ApplyCombatShot uses.
		CQuat xy;
		xy.Multiply(CQuat(Rad(test.degrees.x), CVec3(1, 0, 0)), CQuat(Rad(test.degrees.y), CVec3(0, 1, 0)));
		CQuat q;
		q.Multiply(xy, CQuat(Rad(test.degrees.z), CVec3(0, 0, 1)));
		SHMatrix expected = SHMatrix::Identity();
		QuatToMatrix(q, &expected);
		const SHMatrix rebuilt = PlacementRotation(placement);
		// Only the upper-left 3x3 holds the rotation. Comparing all nine elements catches a wrong
		// sign or order that a single angle could hide.
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(rebuilt.m[r][c], expected.m[r][c], 1e-5) << test.degrees.x << " " << test.degrees.y << " " << test.degrees.z;
	}
}

// Both shots use the same record and event and differ only in the anchor, so their targets differ
// by the distance between unit and point.
TEST_F(CombatCameraShotsTest, AnchoredShotsTurnWithTheEventAndFollowTheUnitOrThePoint)
{
	// Along +Y the angle is pi / 2, so the shot turns by pi.
	const CVec3 point = target->position;
	SCameraPlacement onUnit;
	NUI::ApplyCombatShot(*Camera(1, CVec3(1, 2, 3), CVec3(), NDb::CAMERA_ANCHOR_UNIT), point, actor, &onUnit);
	// The record's (1, 2, 3) becomes (1, -3, 2) in z up and (-1, 3, 2) after the half turn; adding
	// the actor's (6, 8, 9) gives (5, 11, 11).
	EXPECT_NEAR(onUnit.target.x, -1 + 6, 1e-5);
	EXPECT_NEAR(onUnit.target.y, 3 + 8, 1e-5);
	EXPECT_NEAR(onUnit.target.z, 2 + 9, 1e-5);
	EXPECT_NEAR(onUnit.yaw, PI, 1e-5);
	SCameraPlacement onPoint;
	NUI::ApplyCombatShot(*Camera(1, CVec3(1, 2, 3), CVec3(), NDb::CAMERA_ANCHOR_EVENT_POINT), point, actor, &onPoint);
	// The same turned offset plus the point (6, 14, 9) gives (5, 17, 11).
	EXPECT_NEAR(onPoint.target.x, -1 + 6, 1e-5);
	EXPECT_NEAR(onPoint.target.y, 3 + 14, 1e-5);
	EXPECT_NEAR(onPoint.target.z, 2 + 9, 1e-5);
	// Compared without its sign, since the wrap to one turn may give either end of the range for a
	// half turn.
	EXPECT_NEAR(std::abs(NUI::CombatShotAngle(actor, CVec3(0, 8, 9))), PI, 1e-6) << "straight along -X: plus or minus pi";
	EXPECT_FLOAT_EQ(NUI::CombatShotAngle(nullptr, point), 0) << "no unit, no direction";
}

TEST_F(CombatCameraShotsTest, TheKeepingCameraHoldsTheCameraStillUntilTheEventEndsThenFades)
{
	actor->large = true;
	// Position and rotation are filled in on purpose: if the keeping record were applied like
	// others, the camera would leave its place and the checks below would fail.
	set->defaultCamera = Camera(NUI::SHOT_KEEP_PLACEMENT, CVec3(5, 5, 5), CVec3(10, 10, 10));
	CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	SCameraPlacement current = *camera->GetPlacement();
	current.target = CVec3(30, 40, 9);
	camera->SetPlacement(current, true);
	// Read back from the camera, so the later checks compare with what it really holds and not
	// with what was asked for.
	SCameraPlacement before = *camera->GetPlacement();

	CObj<ICameraController> controller = Controller(Action(1, 1000, target), before);
	ASSERT_NE(controller, nullptr);
	// The list is filled when the controller is created, before the camera has it.
	ASSERT_EQ(renderWorld->focus.size(), 2u);
	EXPECT_EQ(renderWorld->focus[0].object.GetPtr(), static_cast<CObjectBase *>(actor.GetPtr()));
	EXPECT_FLOAT_EQ(std::bit_cast<float>(renderWorld->focus[0].words[3]), 4.0f) << "a big unit";
	// Word 1 is the y coordinate, 14 for the target. Word 3 is the radius, 4 for the large actor
	// above and 2 here.
	EXPECT_FLOAT_EQ(std::bit_cast<float>(renderWorld->focus[1].words[1]), 14.0f);
	EXPECT_FLOAT_EQ(std::bit_cast<float>(renderWorld->focus[1].words[3]), 2.0f);

	camera->PushController(controller, true);
	// The player's own moves are overruled while the shot lasts.
	SCameraPlacement moved = before;
	moved.target = CVec3(1, 1, 9);
	// 1000 is the event's end and still part of the shot, so the camera must stay locked there
	// too.
	for (int32_t time : {0, 500, 1000})
	{
		combat->time = time;
		// Pushes the camera away before each update, so a controller that set its placement only
		// once would be caught.
		camera->SetPlacement(moved, true);
		camera->Update(static_cast<uint32_t>(time));
		EXPECT_NEAR(camera->GetPlacement()->target.x, before.target.x, 1e-5) << time;
		EXPECT_TRUE(camera->IsLocked()) << time;
	}
	EXPECT_EQ(fade->fades, 0);
	// One step past the end: this update makes the controller return false, which brings the
	// single fade, the empty focus list and the unlocked camera.
	combat->time = 1001;
	camera->Update(1001);
	EXPECT_EQ(fade->fades, 1);
	EXPECT_TRUE(renderWorld->focus.empty());
	EXPECT_FALSE(camera->IsLocked()) << "popped";
	EXPECT_NEAR(camera->GetPlacement()->target.y, before.target.y, 1e-5) << "the saved placement is back";
}

TEST_F(CombatCameraShotsTest, EventsWithoutALiveActorAndOtherKindsGetNoShot)
{
	// The default would serve any event that reaches the choice, so each null below comes from the
	// checks on the event itself.
	set->defaultCamera = Camera(4);
	// A dead target: the point is the actor's own place, angle 0.
	set->angleRules.push_back({Camera(5), CVec2(-10, 10)});
	// With the target dead the point is the actor's own place, the direction is 0 and the (-10,
	// 10) rule picks camera 5. A living target at 90 degrees would have led to default camera 4.
	target->dead = true;
	CObj<ICameraController> onActor = Controller(Action(0, 500, target));
	ASSERT_NE(onActor, nullptr);
	EXPECT_FLOAT_EQ(static_cast<NUI::CSimpleCombatController *>(onActor.GetPtr())->GetShot().fov, 5);
	EXPECT_EQ(static_cast<NUI::CSimpleCombatController *>(onActor.GetPtr())->GetEndTime(), 500u);

	CObj<NWorld::ICombatEvent> death = new NWorld::CCombatEventDeath(tracker, actor, 300);
	EXPECT_EQ(Controller(death), nullptr);
	// Built from the same values as the spell event below, so the type alone explains why one gets
	// a shot and the other doesn't.
	CObj<NWorld::ICombatEvent> hero = new NWorld::CCombatEventHero(tracker, 1, 300, CVec3(), actor, target);
	EXPECT_EQ(Controller(hero), nullptr);
	CObj<NWorld::ICombatEvent> spell = new NWorld::CCombatEventSpell(tracker, 1, 300, CVec3(), actor, target);
	EXPECT_NE(Controller(spell), nullptr);
	// The event that just gave a shot is asked again, so the caster's death is the only change.
	actor->dead = true;
	EXPECT_EQ(Controller(spell), nullptr) << "a dead caster";
	CObj<NWorld::ICombatEvent> gone = new NWorld::CCombatEventAction(tracker, 0, 300, nullptr, target);
	EXPECT_EQ(Controller(gone), nullptr);
}

// Saves and loads a shot twice, once with sound numbers and once with a NAN, and checks that the
// second loads but refuses to play.
TEST_F(CombatCameraShotsTest, ASavedShotLoadsBackAndADamagedOneEndsAtOnce)
{
	set->defaultCamera = Camera(6, CVec3(1, 2, 3), CVec3(-20, 0, 0));
	CObj<ICameraController> controller = Controller(Action(0, 800, target));
	ASSERT_NE(controller, nullptr);
	auto save = [&](ICameraController *what) {
		CObj<ICameraController> held(what);
		CMemoryStream stream;
		{
			// The inner scope destroys the saver before the stream is rewound and returned.
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
			// The battle is saved beside the controller, which holds only a plain reference to it.
			// The loader has to use the same two chunk numbers.
			saver->AddObj(1, &combat);
			saver->AddObj(2, &held);
		}
		stream.Seek(0);
		return stream;
	};
	auto load = [](CMemoryStream &stream) {
		CObj<CShotCombat> loadedCombat;
		CObj<ICameraController> loaded;
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loadedCombat);
		loader->AddObj(2, &loaded);
		return loaded;
	};
	CMemoryStream good = save(controller);
	CObj<ICameraController> loaded = load(good);
	ASSERT_NE(loaded, nullptr);
	auto *shot = dynamic_cast<NUI::CSimpleCombatController *>(loaded.GetPtr());
	ASSERT_NE(shot, nullptr);
	EXPECT_EQ(shot->GetEndTime(), 800u);
	// The record's -20 degrees about X is a pure pitch, so it can be checked directly after the
	// round trip.
	EXPECT_NEAR(shot->GetShot().pitch, Rad(-20), 1e-6);

	SCameraPlacement broken;
	broken.pitch = NAN;
	// Constructed directly, past the rule choice, to put a placement with a NAN into the save.
	CObj<ICameraController> damaged = new NUI::CSimpleCombatController(combat, 800, broken, renderWorld, actor, target, fade);
	CMemoryStream bad = save(damaged);
	CObj<ICameraController> refused = load(bad);
	ASSERT_NE(refused, nullptr);
	CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	const SCameraPlacement before = *camera->GetPlacement();
	// Time 0 is well before the end at 800, so it is not the clock that ends this shot.
	combat->time = 0;
	EXPECT_FALSE(refused->Update(camera, 0)) << "a shot with broken numbers is not played";
	// The camera's pitch is unchanged, so the NAN never reached it.
	EXPECT_FLOAT_EQ(camera->GetPlacement()->pitch, before.pitch);
}
} // namespace
