// The adventure-map object base and the simple objects: cell lists turned to
// the facing, change marking, the drawing and the AI map, texts, and the
// visits of treasures, artifacts, mines, abandoned mines, signs and
// garrisons on the test game's floor; the visit commands.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "world/advmap/adv_map_simple_objects.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/visit_commands.h"
#include "world/game/tests/world_test_game.h"
#include "world/kingdom/message.h"
#include "world/kingdom/number_tags.h"
#include "world/rules/world_rules.h"
#include "world/view/tests/render_test_support.h"

namespace
{
using namespace NWorld;
using NWorldTest::SGame;

constexpr float PI = std::numbers::pi_v<float>;

// Record numbers of this file's records, clear of the test game's.
constexpr int32_t TYPE = 9100;
constexpr int32_t PLACED = 9200;
constexpr int32_t TEXT = 9300;
constexpr int32_t MODEL = 9400;

// Asking again with the same type and number has to give the same record. The artifact test relies
// on it when it compares GetRecord() with a second Record call.
template <class T> T *Record(int32_t number) { return NHeroTest::MakeRecord<T>(number); }

// A visited object without a visit of its own: the default visit.
class CPlainVisited : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CPlainVisited);

public:
	CPlainVisited() = default;
	// The null passed on stands where the placed record would be, so such an object reports record
	// class 0 and number 0. The type record may be null as well, which two tests use to check the
	// defaults.
	CPlainVisited(IWorld *world, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement)
		: CAdvMapInteractive(world, shared, nullptr, placement)
	{
	}
	bool IsRemovedAfterVisit() override { return false; }
};

// Each test gets a fresh fixture, so it starts with its own game and with record numbering back at
// 0. Type and Placed draw from the same counter, which keeps the records of one test apart from
// each other.
class MapObjectsTest : public NWorldTest::CWorldRecordsTest
{
protected:
	std::unique_ptr<SGame> game;
	int32_t nextNumber = 0;

	void SetUp() override
	{
		// The base set-up has to come first and the game second. TearDown runs the other way
		// round, so the game is gone before the base clears what it set up.
		CWorldRecordsTest::SetUp();
		game = std::make_unique<SGame>();
	}
	void TearDown() override
	{
		game.reset();
		CWorldRecordsTest::TearDown();
	}

	IWorld *World() const { return game->world; }
	SMapPlacement At(const TCell &cell, float facing = 0) const
	{
		SMapPlacement placement;
		// The position is the centre of the cell on floor 0. The facing is in radians and is
		// stored as given, without being brought into one turn, so a test can pass 2 * PI or a
		// negative angle through to the object.
		placement.vPosition = NWorldTest::CellCentre(game->world, 0, cell);
		placement.fDirection = facing;
		return placement;
	}
	// A type record with texts 0 .. n - 1 reading "<prefix> i".
	template <class T> T *Type(std::initializer_list<const char16_t *> texts = {})
	{
		T *type = Record<T>(TYPE + nextNumber);
		int i = 0;
		// Each type record has a block of ten text numbers: with nextNumber at 2 the texts are
		// 9320, 9321 and so on. More than ten texts would run into the block of the next record.
		for (const char16_t *text : texts)
			type->texts.push_back(NHeroTest::MakeText(TEXT + 10 * nextNumber + i++, text));
		// The sound can share the number of the type record because it is a record of another
		// type. Tests compare it with the sound carried by the posted log entries.
		type->sound = Record<NDb::SSound>(TYPE + nextNumber);
		// The counter moves on after the texts and the sound are made, since all their numbers are
		// worked out from its current value.
		++nextNumber;
		return type;
	}
	template <class T> T *Placed(NDb::SAdvMapObjectBaseShared *type)
	{
		T *placed = Record<T>(PLACED + nextNumber++);
		// The cast target is taken from the field itself, so one helper serves every placed record
		// type. A type record of the wrong class leaves shared null instead of pointing at an
		// unrelated record.
		placed->shared = dynamic_cast<decltype(placed->shared.GetPtr())>(type);
		return placed;
	}
	template <class T> T *Put(T *object)
	{
		// After this the object is among the floor's objects, and the test goes on with a plain
		// pointer. Objects that a test does not put on the floor are held in a local CObj instead.
		NWorldTest::Place(World(), 0, object);
		return object;
	}
	// The texts of the messages (coloured tags) the human player's log holds.
	std::vector<nstl::wstring> Messages() const
	{
		// Entries that are not messages are skipped, so dialog entries do not disturb the counts.
		// The order is that of the log, which lets a test read the newest message with back().
		std::vector<nstl::wstring> texts;
		for (const CObj<CObjectBase> &entry : game->world->GetWorldLog()->GetEntries())
			if (const CMessage *message = dynamic_cast<const CMessage *>(entry.GetPtr()))
				texts.push_back(message->GetText());
		return texts;
	}
	template <class T> std::vector<T *> Entries() const
	{
		// The result holds plain pointers to entries that belong to the log, so they are good only
		// as long as the log keeps those entries.
		std::vector<T *> found;
		for (const CObj<CObjectBase> &entry : game->world->GetWorldLog()->GetEntries())
			if (T *typed = dynamic_cast<T *>(entry.GetPtr()))
				found.push_back(typed);
		return found;
	}
	// Builds the exact text a coloured message is expected to have: the colour prefix straight
	// before the words, with nothing after them.
	static nstl::wstring Tag(int colour, const nstl::wstring &text) { return nstl::wstring(GetTagColourPrefix(colour)) + text; }
	CRMVersionTracker *Tracker() const { return game->tracker; }
};

// ---- Cell lists ------------------------------------------------------------------------

TEST_F(MapObjectsTest, CellListsTurnToTheQuarterOfTheFacing)
{
	auto *type = Type<NDb::SAdvMapStaticShared>();
	type->footprintCells.push_back(CVec2(1, 0));
	type->activeCells.push_back(CVec2(1, 0));
	type->renderCells.push_back(CVec2(1, 0));
	auto *placed = Placed<NDb::SAdvMapStatic>(type);
	// The facing is rounded to the nearest quarter turn. The border is at PI / 4, about 0.785, so
	// 0.7 leaves (1, 0) alone and 0.8 turns it to (0, 1). A full turn comes back to the first
	// quarter, while a negative facing is not turned at all: -PI / 2 gives (1, 0) and not (0, -1).
	const struct
	{
		float facing;
		CVec2 expected;
	} cases[] = {
		{0, CVec2(1, 0)},
		{PI / 2, CVec2(0, 1)},
		{PI, CVec2(-1, 0)},
		{3 * PI / 2, CVec2(0, -1)},
		{0.7f, CVec2(1, 0)},
		{0.8f, CVec2(0, 1)},
		{2 * PI, CVec2(1, 0)},
		{-PI / 2, CVec2(1, 0)},
	};
	for (const auto &c : cases)
	{
		// The object is not put on the floor, so the turned lists must be ready as soon as the
		// constructor is done.
		const CObj<CAdvMapStatic> object = new CAdvMapStatic(World(), placed, At(TCell(5, 5), c.facing));
		ASSERT_EQ(object->GetFootprintCells().size(), 1u);
		EXPECT_EQ(object->GetFootprintCells()[0], c.expected) << c.facing;
		EXPECT_EQ(object->GetActiveCells()[0], c.expected) << c.facing;
		EXPECT_EQ(object->GetRenderCells()[0], c.expected) << c.facing;
	}
}

TEST_F(MapObjectsTest, VisitedObjectsOccupyAtLeastTheirOwnCell)
{
	auto *type = Type<NDb::SAdvMapTreasureShared>();
	// Only a footprint is given; the active list stays empty. The cell (0, 0) expected among the
	// treasure's active cells therefore comes from the object and not from its record. It is an
	// offset from the object's own cell, not a place on the floor.
	type->footprintCells.push_back(CVec2(0, 0));
	auto *staticType = Type<NDb::SAdvMapStaticShared>();
	const CObj<CAdvMapTreasure> treasure =
		new CAdvMapTreasure(World(), Placed<NDb::SAdvMapTreasure>(type), nullptr, At(TCell(5, 5)));
	const CObj<CAdvMapStatic> decoration = new CAdvMapStatic(World(), Placed<NDb::SAdvMapStatic>(staticType), At(TCell(6, 5)));
	ASSERT_EQ(treasure->GetActiveCells().size(), 1u);
	EXPECT_EQ(treasure->GetActiveCells()[0], CVec2(0, 0));
	EXPECT_TRUE(decoration->GetActiveCells().empty());
	EXPECT_TRUE(treasure->IsInteractive());
	EXPECT_FALSE(decoration->IsInteractive());
	// Without any record a visited object still gets its cell.
	const CObj<CPlainVisited> bare = new CPlainVisited(World(), nullptr, At(TCell(7, 5)));
	// With no type record the own cell is still added, and the render flag and model fall back to
	// 0 and null.
	ASSERT_EQ(bare->GetActiveCells().size(), 1u);
	EXPECT_EQ(bare->GetRenderFlag(), 0);
	EXPECT_EQ(bare->GetModel(), nullptr);
}

// ---- Change marking --------------------------------------------------------------------------

TEST_F(MapObjectsTest, SettingWhatAnObjectAlreadyHoldsMarksNothing)
{
	auto *type = Type<NDb::SAdvMapSignShared>();
	type->footprintCells.push_back(CVec2(1, 0));
	CAdvMapSign *sign = Put(new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(type), At(TCell(5, 5))));
	// Creating and placing the sign counts as a change, so it is committed first. From here on
	// IsChanged tells only about the calls below.
	Tracker()->CommitVersion();
	const CVec3 position = sign->GetPosition();
	// The lambdas capture nothing so that they convert to plain function pointers; the sign and
	// its position are passed in as arguments instead.
	const struct
	{
		const char *name;
		void (*change)(CAdvMapSign *, const CVec3 &);
	} unchanged[] = {
		{"same position", [](CAdvMapSign *s, const CVec3 &p) { s->SetPosition(p); }},
		{"same facing", [](CAdvMapSign *s, const CVec3 &) { s->SetDirection(0); }},
		{"enable an enabled object", [](CAdvMapSign *s, const CVec3 &) { s->Enable(); }},
		{"clear an unmarked object", [](CAdvMapSign *s, const CVec3 &) { s->ClearMarked(); }},
	};
	// No commit is needed between these rows, because none of them may mark anything. A row that
	// did would make the following ones fail too.
	for (const auto &c : unchanged)
	{
		c.change(sign, position);
		EXPECT_FALSE(Tracker()->IsChanged(sign->GetObjectID())) << c.name;
	}
	// The rows build on each other and their order matters. The sign starts enabled and unmarked,
	// so "enable" is a change only after "disable", and "unmark" only after "mark".
	const struct
	{
		const char *name;
		void (*change)(CAdvMapSign *);
		void (*again)(CAdvMapSign *);
	} twice[] = {
		{"disable", [](CAdvMapSign *s) { s->Disable(); }, [](CAdvMapSign *s) { s->Disable(); }},
		{"enable", [](CAdvMapSign *s) { s->Enable(); }, [](CAdvMapSign *s) { s->Enable(); }},
		{"mark", [](CAdvMapSign *s) { s->SetMarked(); }, [](CAdvMapSign *s) { s->SetMarked(); }},
		{"unmark", [](CAdvMapSign *s) { s->ClearMarked(); }, [](CAdvMapSign *s) { s->ClearMarked(); }},
		{"turn", [](CAdvMapSign *s) { s->SetDirection(PI / 2); }, [](CAdvMapSign *s) { s->SetDirection(PI / 2); }},
	};
	for (const auto &c : twice)
	{
		c.change(sign);
		EXPECT_TRUE(Tracker()->IsChanged(sign->GetObjectID())) << c.name;
		// Committing between the two calls clears the mark left by the first, so the check after
		// the repeat sees the effect of the repeat alone.
		Tracker()->CommitVersion();
		c.again(sign);
		EXPECT_FALSE(Tracker()->IsChanged(sign->GetObjectID())) << c.name << " again";
	}
	EXPECT_TRUE(sign->IsEnabled());
	EXPECT_FALSE(sign->IsMarked());
	// The turn reached the cell lists.
	EXPECT_EQ(sign->GetFootprintCells()[0], CVec2(0, 1));
}

TEST_F(MapObjectsTest, RestoringAVersionBringsEveryFieldBack)
{
	CAdvMapMine *mine = Put(new CAdvMapMine(World(), Placed<NDb::SAdvMapMine>(Type<NDb::SAdvMapMineShared>()), At(TCell(5, 5))));
	// This version is the state to come back to: enabled, unmarked, unowned and facing 0. Each of
	// those fields and the position is then changed before the restore.
	const int32_t version = Tracker()->CommitVersion();
	const CVec3 position = mine->GetPosition();
	mine->SetPosition(position + CVec3(2, 0, 0));
	mine->SetDirection(PI);
	mine->Disable();
	mine->SetMarked();
	mine->SetOwner(game->human);
	// The changes are committed as a later version, so the restore has to go back past a finished
	// version and not merely drop pending changes.
	Tracker()->CommitVersion();
	Tracker()->RestoreVersion(version);
	EXPECT_EQ(mine->GetPosition(), position);
	EXPECT_EQ(mine->GetDirection(), 0);
	EXPECT_TRUE(mine->IsEnabled());
	EXPECT_FALSE(mine->IsMarked());
	EXPECT_EQ(mine->GetOwner(), nullptr);
}

// ---- Texts and records -------------------------------------------------------------------------

TEST_F(MapObjectsTest, TextsFallBackToFixedWords)
{
	auto *named = Type<NDb::SAdvMapSignShared>({u"Old sign", u"It tells the way"});
	auto *unnamed = Type<NDb::SAdvMapSignShared>();
	// One null entry covers two ways of lacking a text: the name is there but null, and the
	// description lies past the end of the list. Both must lead to the fixed words.
	unnamed->texts.push_back(nullptr);
	const CObj<CAdvMapSign> first = new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(named), At(TCell(5, 5)));
	const CObj<CAdvMapSign> second = new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(unnamed), At(TCell(6, 5)));

	// The strings start with known contents to show which ones the call writes. The name is
	// replaced, while a sign, which has no status to tell, leaves the status as it was.
	nstl::wstring name = u"kept", description, status = u"untouched";
	first->GetNameAndDescription(name, description, status, nullptr, nullptr);
	EXPECT_EQ(name, nstl::wstring(u"Old sign"));
	EXPECT_EQ(description, nstl::wstring(u"It tells the way"));
	EXPECT_EQ(status, nstl::wstring(u"untouched"));
	// The strings still hold the first sign's texts, so the fixed words must overwrite them and
	// not merely fill in empty strings.
	second->GetNameAndDescription(name, description, status, nullptr, nullptr);
	EXPECT_EQ(name, nstl::wstring(u"Missing name"));
	EXPECT_EQ(description, nstl::wstring(u"Missing description"));

	// A label has no fixed word to fall back on: without a name the caller's string stays as it
	// was. The second argument is left alone in either case.
	nstl::wstring label = u"kept", other = u"other";
	second->GetLabel(label, other);
	EXPECT_EQ(label, nstl::wstring(u"kept"));
	first->GetLabel(label, other);
	EXPECT_EQ(label, nstl::wstring(u"Old sign"));
	EXPECT_EQ(other, nstl::wstring(u"other"));
	EXPECT_EQ(first->GetRecordText(1), nstl::wstring(u"It tells the way"));
	// The sign has texts 0 and 1, so 2 is the first index past the end. A negative index and an
	// unknown record number give the same words.
	EXPECT_EQ(first->GetRecordText(2), nstl::wstring(u"text not found"));
	EXPECT_EQ(first->GetRecordText(-1), nstl::wstring(u"text not found"));
	EXPECT_EQ(GetTextRecord(987654), nstl::wstring(u"text not found"));
}

TEST_F(MapObjectsTest, DatabaseIdentityNamesThePlacedRecord)
{
	// The identity comes from the placed record and not from the type record, so signs that share
	// a type can still be told apart. Without a placed record both parts are 0.
	auto *placed = Placed<NDb::SAdvMapSign>(Type<NDb::SAdvMapSignShared>());
	const CObj<CAdvMapSign> sign = new CAdvMapSign(World(), placed, At(TCell(5, 5)));
	EXPECT_EQ(sign->GetRecordClassId(), NDb::SAdvMapSign::typeID);
	EXPECT_EQ(sign->GetRecordNumber(), placed->GetRecordNumber());
	const CObj<CPlainVisited> bare = new CPlainVisited(World(), nullptr, At(TCell(6, 5)));
	EXPECT_EQ(bare->GetRecordClassId(), 0u);
	EXPECT_EQ(bare->GetRecordNumber(), 0);
}

// ---- Drawing and the AI map ------------------------------------------------------------------------

TEST_F(MapObjectsTest, DrawingFollowsEnabledMarkedAndOwner)
{
	auto *type = Type<NDb::SAdvMapMineShared>();
	type->model = Record<NDb::SModel>(MODEL);
	type->effect = Record<NDb::SEffect>(MODEL);
	type->renderFlag = 3;
	CAdvMapMine *mine = Put(new CAdvMapMine(World(), Placed<NDb::SAdvMapMine>(type), At(TCell(5, 5))));
	EXPECT_EQ(mine->GetRenderFlag(), 3);
	EXPECT_EQ(mine->GetModel(), type->model.GetPtr());
	// Each call draws into a new visitor, so what is counted belongs to one pass. The cast picks
	// the drawing overload of Visit rather than the one for the AI map.
	auto draw = [&] {
		NRenderTest::CRecordingRenderVisitor visitor;
		mine->Visit(static_cast<NVisit::IRenderVisitor *>(&visitor));
		return visitor;
	};

	NRenderTest::CRecordingRenderVisitor unowned = draw();
	const auto meshes = unowned.Commands<NVisit::CRenderCmdAnimMesh>();
	ASSERT_FALSE(meshes.empty());
	// Owner 0 stands for no owner. Once the human player has the mine, the same command carries 1.
	EXPECT_EQ(meshes[0]->GetOwnerId(), 0);
	EXPECT_EQ(meshes[0]->GetModel(), type->model.GetPtr());
	EXPECT_TRUE(unowned.Commands<NVisit::CRenderCmdPostFilter>().empty());
	// The effect is expected as the last call of the pass, after the mesh, and as a wind model.
	ASSERT_EQ(unowned.calls.back().kind, NRenderTest::SRenderCall::WIND_MODEL);
	EXPECT_EQ(unowned.calls.back().effect, type->effect.GetPtr());

	mine->SetOwner(game->human);
	EXPECT_EQ(draw().Commands<NVisit::CRenderCmdAnimMesh>()[0]->GetOwnerId(), 1);

	// A marked object is drawn with the filter, and drawing changes nothing.
	mine->SetMarked();
	Tracker()->CommitVersion();
	// Drawing repeatedly shows that the filter does not pile up: each pass has exactly one. The
	// tracker and the render object's own filter list are checked afterwards, since a filter
	// stored there would outlast the pass.
	for (int i = 0; i < 3; ++i)
	{
		const NRenderTest::CRecordingRenderVisitor marked = draw();
		const auto filters = marked.Commands<NVisit::CRenderCmdPostFilter>();
		ASSERT_EQ(filters.size(), 1u);
		EXPECT_EQ(filters[0]->GetFilter(), CVec4(25.0f, 0.0f, 0.0f, 0.05f));
	}
	EXPECT_EQ(Tracker()->GetChangedCount(), 0u);
	EXPECT_TRUE(mine->GetRenderObject()->GetPostFilters().empty());

	mine->Disable();
	// A disabled object makes no calls at all, even though it is still marked and owned.
	EXPECT_TRUE(draw().calls.empty());

	// Without a live render object the model is drawn directly, and without a filter.
	mine->Enable();
	// This takes away the contents of the render object, so the next pass has to use the model of
	// the type record. SetMarked has not been undone, which is what makes the missing filter worth
	// checking.
	mine->GetRenderObject()->ForceDestroyContents();
	NRenderTest::CRecordingRenderVisitor direct = draw();
	// It goes to the terrain, which merges it into the ground where its cells or materials ask for it.
	EXPECT_TRUE(direct.Commands<NVisit::CRenderCmdMeshStatic>().empty());
	const auto statics = direct.Calls(NRenderTest::SRenderCall::TERRAIN_OBJECT);
	ASSERT_EQ(statics.size(), 1u);
	EXPECT_EQ(statics[0]->model, type->model.GetPtr());
	EXPECT_EQ(statics[0]->geometrySelector, 1);
	EXPECT_EQ(statics[0]->gridSelector, 3);
	EXPECT_EQ(statics[0]->owner, static_cast<CObjectBase *>(mine));
	EXPECT_TRUE(direct.Commands<NVisit::CRenderCmdPostFilter>().empty());
}

TEST_F(MapObjectsTest, ObjectsWithoutGeometryGiveTheAIMapNothing)
{
	auto *type = Type<NDb::SAdvMapSignShared>();
	// The model record is given no geometry, so having a model alone must not put anything on the
	// AI map. The same visitor is used before and after disabling, and its counts must stay at 0
	// over both passes.
	type->model = Record<NDb::SModel>(MODEL);
	CAdvMapSign *sign = Put(new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(type), At(TCell(5, 5))));
	NRenderTest::CRecordingAIVisitor visitor;
	sign->Visit(static_cast<NVisit::IAIVisitor *>(&visitor));
	sign->Disable();
	sign->Visit(static_cast<NVisit::IAIVisitor *>(&visitor));
	EXPECT_EQ(visitor.hulls + visitor.geometries, 0);
	EXPECT_EQ(sign->GetAIGeometry(), nullptr);
}

TEST_F(MapObjectsTest, TheFigureRestsAtThePlacement)
{
	auto *type = Type<NDb::SAdvMapSignShared>();
	type->model = Record<NDb::SModel>(MODEL);
	CAdvMapSign *sign = Put(new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(type), At(TCell(5, 5), PI / 2)));
	CRenderObject *renderObject = sign->GetRenderObject();
	ASSERT_NE(renderObject, nullptr);
	EXPECT_EQ(renderObject->GetModel(), type->model.GetPtr());
	EXPECT_EQ(renderObject->GetFloorIndex(), 0);
	ASSERT_NE(renderObject->GetFigure(), nullptr);
	// An effect is added first so that ClearEffects has something to remove; an empty list would
	// otherwise prove nothing.
	renderObject->AddEffect(100, false);
	sign->ClearEffects();
	EXPECT_TRUE(renderObject->GetVisibility().empty());
}

// ---- Treasures ---------------------------------------------------------------------------------------

TEST(TreasureRewards, FollowTheTable)
{
	const struct
	{
		// A bonus of 1 adds a fifth in most rows: 5 becomes 6, 300 becomes 360 and 1500 becomes
		// 1800. Type 8 goes up by a whole step instead, from 2 and 200 to 3 and 300, and type 10
		// with n = 1 goes from nothing to 1500. The experience skill adds 5 percent a point to
		// chest experience: 2 points turn 1000 into 1100.
		int32_t type, n, bonus, experienceSkill;
		// Wood comes first and gold last in the constructor, so the row for type 6 with n = 4 is 4
		// wood, and the one for type 2 with n = 3 is 300 gold.
		SResources resources;
		bool chest;
		// These are filled for a chest only, whose resources stay empty because the player has yet
		// to choose. The bonus raises the gold but not the experience.
		int32_t gold, experience;
	} cases[] = {
		{0, 5, 0, 0, SResources(0, 0, 0, 5, 0, 0, 0), false, 0, 0},
		{0, 5, 1, 0, SResources(0, 0, 0, 6, 0, 0, 0), false, 0, 0},
		{1, 3, 0, 0, SResources(0, 0, 0, 0, 0, 3, 0), false, 0, 0},
		{2, 3, 0, 0, SResources(0, 0, 0, 0, 0, 0, 300), false, 0, 0},
		{2, 3, 1, 0, SResources(0, 0, 0, 0, 0, 0, 360), false, 0, 0},
		{3, 2, 0, 0, SResources(0, 0, 2, 0, 0, 0, 0), false, 0, 0},
		{4, 7, 0, 0, SResources(0, 7, 0, 0, 0, 0, 0), false, 0, 0},
		{5, 1, 0, 0, SResources(0, 0, 0, 0, 1, 0, 0), false, 0, 0},
		{6, 4, 0, 0, SResources(4, 0, 0, 0, 0, 0, 0), false, 0, 0},
		{7, 4, 1, 0, SResources(), false, 0, 0},
		{8, 13, 0, 0, SResources(0, 2, 0, 0, 0, 0, 200), false, 0, 0},
		{8, 13, 1, 0, SResources(0, 3, 0, 0, 0, 0, 300), false, 0, 0},
		{8, 17, 0, 0, SResources(0, 0, 0, 0, 0, 2, 200), false, 0, 0},
		{9, 2, 0, 0, SResources(), true, 1500, 1000},
		{9, 2, 1, 0, SResources(), true, 1800, 1000},
		{9, 2, 0, 2, SResources(), true, 1500, 1100},
		{10, 1, 0, 0, SResources(), false, 0, 0},
		{10, 1, 1, 0, SResources(0, 0, 0, 0, 0, 0, 1500), false, 0, 0},
		{10, 3, 0, 0, SResources(0, 0, 0, 0, 0, 0, 1500), false, 0, 0},
		{11, 2, 0, 0, SResources(5, 0, 0, 0, 0, 0, 0), false, 0, 0},
		{11, 3, 0, 0, SResources(5, 0, 0, 0, 0, 0, 200), false, 0, 0},
		{11, 4, 0, 0, SResources(10, 0, 0, 0, 0, 0, 500), false, 0, 0},
		{11, 5, 0, 0, SResources(), false, 0, 0},
		{12, 5, 0, 0, SResources(), false, 0, 0},
		{8, -5, 0, 0, SResources(), false, 0, 0},
	};
	for (const auto &c : cases)
	{
		const STreasureReward reward = ComputeTreasureReward(c.type, c.n, c.bonus, c.experienceSkill);
		EXPECT_EQ(reward.bChest, c.chest) << c.type << " " << c.n;
		EXPECT_TRUE(reward.resources == c.resources) << c.type << " " << c.n;
		EXPECT_EQ(reward.nGold, c.gold) << c.type << " " << c.n;
		EXPECT_EQ(reward.nExperience, c.experience) << c.type << " " << c.n;
	}
	// Extreme numbers wrap or saturate instead of overflowing.
	ComputeTreasureReward(9, INT32_MAX, 1, 5);
	ComputeTreasureReward(8, INT32_MIN, 1, 0);
}

TEST_F(MapObjectsTest, TreasureGivesTheSameSeededAmountToEveryHero)
{
	auto *type = Type<NDb::SAdvMapTreasureShared>();
	type->type = 6; // wood
	type->minimum = 1;
	type->maximum = 100;
	CAdvMapTreasure *treasure = Put(new CAdvMapTreasure(World(), Placed<NDb::SAdvMapTreasure>(type), nullptr, At(TCell(4, 10))));
	// The amount is worked out from the world's parameter, the object's id and the range, so
	// asking again gives the same number. That is why both heroes below gain the same n.
	const int32_t n = treasure->GetSeededAmount(World());
	EXPECT_EQ(n, SeededRandomInRange(World()->GetParamB(), treasure->GetObjectID(), 1, 100));
	EXPECT_TRUE(treasure->IsRemovedAfterVisit());

	const int32_t humanWood = game->human->GetResources().nWood;
	const int32_t computerWood = game->computer->GetResources().nWood;
	// Visit does not take the treasure off the floor, it only reports through IsRemovedAfterVisit
	// that this should follow. The second hero can therefore visit the same object.
	treasure->Visit(World(), game->humanHero);
	treasure->Visit(World(), game->computerHero);
	EXPECT_EQ(game->human->GetResources().nWood, humanWood + n);
	EXPECT_EQ(game->computer->GetResources().nWood, computerWood + n);
	// The human player sees the gain as a green tag.
	const std::vector<nstl::wstring> messages = Messages();
	// There were two visits but there is one message, as the computer player's gain is not shown
	// to the human player.
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_NE(messages[0].find(GetTagColourPrefix(TAG_GREEN)), nstl::wstring::npos);
}

TEST_F(MapObjectsTest, ChestOffersGoldOrExperienceAndTheCommandPays)
{
	auto *type = Type<NDb::SAdvMapTreasureShared>();
	type->type = 9;
	// Equal bounds leave the seeded draw no choice, so n is 2 and the chest offers 1500 gold or
	// 1000 experience, as in the reward table.
	type->minimum = type->maximum = 2;
	CAdvMapTreasure *chest = Put(new CAdvMapTreasure(World(), Placed<NDb::SAdvMapTreasure>(type), nullptr, At(TCell(4, 10))));
	const int32_t gold = game->human->GetResources().nGold;
	chest->Visit(World(), game->humanHero);
	// The visit only posts the offer. Nothing is paid until a command carries out the choice.
	EXPECT_EQ(game->human->GetResources().nGold, gold);
	const auto entries = Entries<CChestDialogLogEntry>();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0]->GetType(), 1);
	EXPECT_EQ(entries[0]->GetGold(), 1500);
	EXPECT_EQ(entries[0]->GetExperience(), 1000);
	EXPECT_EQ(entries[0]->GetPlayer(), game->human.GetPtr());
	EXPECT_EQ(entries[0]->GetSound(), type->sound.GetPtr());
	EXPECT_EQ(entries[0]->GetHero(), static_cast<CObjectBase *>(game->humanHero.GetPtr()));

	CHero *hero = game->humanHero->GetHero();
	const int32_t experience = hero->GetInfo().nExperience;
	// The last two arguments are the gold and the experience to pay, and the unchosen one is 0.
	// The command pays what it is given: 20 experience is accepted below although the chest
	// offered 1000.
	const CObj<CTakeChestCmd> take = new CTakeChestCmd(World(), game->humanHero, 1500, 0);
	EXPECT_TRUE(take->Execute());
	EXPECT_EQ(game->human->GetResources().nGold, gold + 1500);
	EXPECT_EQ(hero->GetInfo().nExperience, experience);
	const CObj<CTakeChestCmd> learn = new CTakeChestCmd(World(), game->humanHero, 0, 20);
	EXPECT_TRUE(learn->Execute());
	EXPECT_EQ(hero->GetInfo().nExperience, experience + 20);
	// Without a hero there is nobody to pay, and the command reports failure.
	const CObj<CTakeChestCmd> nobody = new CTakeChestCmd(World(), nullptr, 5, 5);
	EXPECT_FALSE(nobody->Execute());
}

// ---- Artifacts -------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, ArtifactGoesToTheHerosCarriedArtifacts)
{
	NHeroTest::MakeText(CAdvMapArtifact::TAKEN_TEXT, u"You found an artifact");
	auto *named = Type<NDb::SAdvMapArtifactShared>();
	named->artifact = Record<NDb::SArtifact>(7);
	auto *unnamed = Type<NDb::SAdvMapArtifactShared>();
	// The fallback artifact's record is made before the object that has to find it: a type record
	// that names no artifact leads to this number.
	Record<NDb::SArtifact>(CAdvMapArtifact::DEFAULT_ARTIFACT);
	CAdvMapArtifact *sword = Put(new CAdvMapArtifact(World(), Placed<NDb::SAdvMapArtifact>(named), nullptr, At(TCell(4, 10))));
	const CObj<CAdvMapArtifact> plain = new CAdvMapArtifact(World(), Placed<NDb::SAdvMapArtifact>(unnamed), nullptr, At(TCell(5, 10)));
	ASSERT_NE(plain->GetArtifact(), nullptr);
	EXPECT_EQ(plain->GetArtifact()->GetRecord(), Record<NDb::SArtifact>(CAdvMapArtifact::DEFAULT_ARTIFACT));

	CHero *hero = game->humanHero->GetHero();
	const size_t carried = hero->GetUnequipped().size();
	sword->Visit(World(), game->humanHero);
	ASSERT_EQ(hero->GetUnequipped().size(), carried + 1);
	// The hero receives the very artifact the map object held, not a second one made from the same
	// record, and it goes to the end of the list.
	EXPECT_EQ(hero->GetUnequipped().back().GetPtr(), sword->GetArtifact());
	EXPECT_EQ(sword->GetArtifact()->GetRecord(), Record<NDb::SArtifact>(7));
	EXPECT_TRUE(sword->IsRemovedAfterVisit());
	const std::vector<nstl::wstring> messages = Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0], Tag(TAG_GREEN, u"You found an artifact"));
}

// ---- Mines -------------------------------------------------------------------------------------------

TEST(MineProduction, ByTypeAndWeek)
{
	// Types 1 to 7 each yield one kind of resource. The rows for 0 and 8 lie just outside that
	// range and yield nothing.
	const struct
	{
		int32_t type;
		SResources daily;
	} cases[] = {
		{1, SResources(0, 0, 1, 0, 0, 0, 0)},
		{2, SResources(0, 0, 0, 1, 0, 0, 0)},
		{3, SResources(0, 0, 0, 0, 0, 1, 0)},
		{4, SResources(0, 0, 0, 0, 0, 0, 1000)},
		{5, SResources(0, 2, 0, 0, 0, 0, 0)},
		{6, SResources(2, 0, 0, 0, 0, 0, 0)},
		{7, SResources(0, 0, 0, 0, 1, 0, 0)},
		{0, SResources()},
		{8, SResources()},
	};
	for (const auto &c : cases)
	{
		EXPECT_TRUE(GetMineProduction(c.type, 0) == c.daily) << c.type;
		SResources doubled = c.daily;
		doubled *= 2;
		// The second argument doubles the yield at 3 and leaves it alone at 0 and 4. Type 4 gives
		// 1000, 2000 and 1000 gold in turn.
		EXPECT_TRUE(GetMineProduction(c.type, 3) == doubled) << c.type;
		EXPECT_TRUE(GetMineProduction(c.type, 4) == c.daily) << c.type;
	}
}

TEST_F(MapObjectsTest, CapturingAMineMovesItsIncome)
{
	// The position of a text decides its use: 0 is the name, 1 the description, 2 is shown on
	// capture and 3 when the owner comes again.
	auto *type = Type<NDb::SAdvMapMineShared>({u"Gold mine", u"Digs gold", u"Captured!", u"Yours already"});
	type->kind = 4;
	CAdvMapMine *mine = Put(new CAdvMapMine(World(), Placed<NDb::SAdvMapMine>(type), At(TCell(4, 10))));
	EXPECT_EQ(mine->GetOwner(), nullptr);
	// Incomes are noted before the first visit, since the checks below are about the 1000 gold a
	// type 4 mine adds or takes away.
	const SResources humanIncome = game->human->GetIncome();
	const SResources computerIncome = game->computer->GetIncome();

	mine->Visit(World(), game->humanHero);
	EXPECT_EQ(mine->GetOwner(), game->human.GetPtr());
	EXPECT_EQ(game->human->GetIncome().nGold, humanIncome.nGold + 1000);
	EXPECT_EQ(Messages(), std::vector<nstl::wstring>{Tag(TAG_GREEN, u"Captured!")});

	// A second visit shows text 3 and changes nothing.
	Tracker()->CommitVersion();
	mine->Visit(World(), game->humanHero);
	EXPECT_FALSE(Tracker()->IsChanged(mine->GetObjectID()));
	EXPECT_EQ(game->human->GetIncome().nGold, humanIncome.nGold + 1000);
	EXPECT_EQ(Messages().back(), Tag(TAG_YELLOW, u"Yours already"));

	mine->Visit(World(), game->computerHero);
	EXPECT_EQ(mine->GetOwner(), game->computer.GetPtr());
	// Capture moves the income: the human player loses the 1000 gained above in the same step in
	// which the computer player receives it.
	EXPECT_EQ(game->human->GetIncome().nGold, humanIncome.nGold);
	EXPECT_EQ(game->computer->GetIncome().nGold, computerIncome.nGold + 1000);

	// The owner's name is the status.
	NHeroTest::MakeText(CAdvMapFlagged::OWNER_NAME_TEXT_BASE + 2, u"Blue");
	nstl::wstring name, description, status;
	mine->GetNameAndDescription(name, description, status, nullptr, nullptr);
	EXPECT_EQ(name, nstl::wstring(u"Gold mine"));
	EXPECT_EQ(status, nstl::wstring(u"Blue"));
}

TEST_F(MapObjectsTest, MineWithFewTextsCapturesSilently)
{
	// There is no text 2, so nothing is shown, but the mine still changes hands. A sign without a
	// message differs: it shows the fixed words.
	auto *type = Type<NDb::SAdvMapMineShared>({u"Mine", u"A mine"});
	type->kind = 6;
	CAdvMapMine *mine = Put(new CAdvMapMine(World(), Placed<NDb::SAdvMapMine>(type), At(TCell(4, 10))));
	mine->Visit(World(), game->humanHero);
	EXPECT_EQ(mine->GetOwner(), game->human.GetPtr());
	EXPECT_TRUE(Messages().empty());
}

TEST_F(MapObjectsTest, OwnedFromTheRecordWithoutIncomeAtConstruction)
{
	auto *type = Type<NDb::SAdvMapMineShared>();
	type->kind = 4;
	auto *placed = Placed<NDb::SAdvMapMine>(type);
	placed->owner = 1;
	auto *garrisonPlaced = Placed<NDb::SAdvMapGarrison>(Type<NDb::SAdvMapGarrisonShared>());
	garrisonPlaced->owner = 2;
	// Noted before the mine exists, so that an income added by its constructor would show. An
	// owner named in the record is taken over without touching the player's income, unlike a
	// capture by visit.
	const SResources income = game->human->GetIncome();
	CAdvMapMine *mine = Put(new CAdvMapMine(World(), placed, At(TCell(4, 12))));
	CAdvMapGarrison *garrison = Put(new CAdvMapGarrison(World(), garrisonPlaced, At(TCell(6, 12))));
	EXPECT_EQ(mine->GetOwner(), game->human.GetPtr());
	EXPECT_EQ(garrison->GetOwner(), game->computer.GetPtr());
	EXPECT_TRUE(game->human->GetIncome() == income);
	SResources production;
	mine->GetProduction(&production);
	EXPECT_EQ(production.nGold, 1000);
	// The variable still holds the mine's 1000 gold, so the garrison has to overwrite it with
	// zero; leaving it alone would fail the check.
	garrison->GetProduction(&production);
	EXPECT_TRUE(production.IsZero());
}

TEST_F(MapObjectsTest, AbandonedMineAlwaysYieldsAThousandGold)
{
	// With three texts there is one for the capture but none for a repeated visit, so the second
	// visit below adds no message. The capture text is yellow here, where an ordinary mine shows
	// it in green.
	auto *type = Type<NDb::SAdvMapAbanMineShared>({u"Abandoned mine", u"Ghosts", u"Reclaimed"});
	CAdvMapAbanMine *mine = Put(new CAdvMapAbanMine(World(), Placed<NDb::SAdvMapAbanMine>(type), At(TCell(4, 10))));
	SResources production;
	mine->GetProduction(&production);
	EXPECT_TRUE(production == SResources(0, 0, 0, 0, 0, 0, 1000));
	const int32_t income = game->human->GetIncome().nGold;
	mine->Visit(World(), game->humanHero);
	EXPECT_EQ(game->human->GetIncome().nGold, income + 1000);
	EXPECT_EQ(Messages(), std::vector<nstl::wstring>{Tag(TAG_YELLOW, u"Reclaimed")});
	mine->Visit(World(), game->humanHero);
	EXPECT_EQ(Messages().size(), 1u);
	EXPECT_EQ(game->human->GetIncome().nGold, income + 1000);
}

// ---- Signs, garrisons and the default visit ---------------------------------------------------------

TEST_F(MapObjectsTest, SignShowsItsMessage)
{
	auto *placed = Placed<NDb::SAdvMapSign>(Type<NDb::SAdvMapSignShared>());
	// Number 10299 is far above the blocks that Type hands out in this test, so the message cannot
	// replace a text of a type record.
	placed->message = NHeroTest::MakeText(TEXT + 999, u"Beware of dragons");
	CAdvMapSign *sign = Put(new CAdvMapSign(World(), placed, At(TCell(4, 10))));
	const CObj<CAdvMapSign> blank =
		new CAdvMapSign(World(), Placed<NDb::SAdvMapSign>(Type<NDb::SAdvMapSignShared>()), At(TCell(5, 10)));
	// One sign is visited through the command and the other directly; both ways must end in the
	// same kind of message. The blank sign has no message record and shows the fixed words.
	const CObj<CHeroVisitCmd> visit = new CHeroVisitCmd(World(), game->humanHero, sign);
	EXPECT_TRUE(visit->Execute());
	blank->Visit(World(), game->humanHero);
	EXPECT_EQ(Messages(), (std::vector<nstl::wstring>{Tag(TAG_YELLOW, u"Beware of dragons"), Tag(TAG_YELLOW, u"text not found")}));
	EXPECT_FALSE(sign->IsRemovedAfterVisit());
}

TEST_F(MapObjectsTest, GarrisonLetsTheHeroPassToTheFarSide)
{
	// The hero ends up mirrored through the garrison, at twice its cell minus the hero's: (10, 10)
	// and (9, 10) give (11, 10). From (1, 5) through (0, 5) that would be (-1, 5), and from (22,
	// 18) through (23, 19) it would be (24, 20), both outside the floor.
	const struct
	{
		TCell garrison, hero, expected;
	} cases[] = {
		{TCell(10, 10), TCell(9, 10), TCell(11, 10)},
		{TCell(10, 10), TCell(10, 9), TCell(10, 11)},
		{TCell(10, 10), TCell(11, 11), TCell(9, 9)},
		// The far side is off the floor: the hero stays.
		{TCell(0, 5), TCell(1, 5), TCell(1, 5)},
		{TCell(23, 19), TCell(22, 18), TCell(22, 18)},
	};
	for (const auto &c : cases)
	{
		const CObj<CAdvMapGarrison> garrison =
			new CAdvMapGarrison(World(), Placed<NDb::SAdvMapGarrison>(Type<NDb::SAdvMapGarrisonShared>()), At(c.garrison));
		game->humanHero->SetPosition(NWorldTest::CellCentre(World(), 0, c.hero));
		garrison->Visit(World(), game->humanHero);
		EXPECT_EQ(game->humanHero->GetCell(), c.expected);
		EXPECT_EQ(game->humanHero->GetPosition(), NWorldTest::CellCentre(World(), 0, c.expected));
		// Letting a hero through does not capture the garrison.
		EXPECT_EQ(garrison->GetOwner(), nullptr);
	}
}

TEST_F(MapObjectsTest, DefaultVisitPostsAnInteractiveEntry)
{
	auto *type = Type<NDb::SAdvMapTentShared>();
	// The class has no visit of its own, so the call reaches the base class. The entry carries the
	// object and the hero, and takes its sound from the type record.
	CPlainVisited *tent = Put(new CPlainVisited(World(), type, At(TCell(4, 10))));
	tent->Visit(World(), game->humanHero);
	const auto entries = Entries<CInteractiveDialogLogEntry>();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0]->GetType(), 13);
	EXPECT_EQ(entries[0]->GetObject(), static_cast<CObjectBase *>(tent));
	EXPECT_EQ(entries[0]->GetHero(), static_cast<CObjectBase *>(game->humanHero.GetPtr()));
	EXPECT_EQ(entries[0]->GetSound(), type->sound.GetPtr());
}

// ---- Commands -------------------------------------------------------------------------------------------

TEST_F(MapObjectsTest, VisitAndRemoveCommands)
{
	auto *type = Type<NDb::SAdvMapTreasureShared>();
	type->type = 2;
	// The amount is fixed at 1, and type 2 pays 100 gold for each, which gives the gain of 100
	// expected below.
	type->minimum = type->maximum = 1;
	CAdvMapTreasure *treasure = Put(new CAdvMapTreasure(World(), Placed<NDb::SAdvMapTreasure>(type), nullptr, At(TCell(4, 10))));
	const CObj<CAdvMapStatic> decoration =
		new CAdvMapStatic(World(), Placed<NDb::SAdvMapStatic>(Type<NDb::SAdvMapStaticShared>()), At(TCell(5, 10)));
	const int32_t gold = game->human->GetResources().nGold;
	EXPECT_TRUE(ExecuteCommand(Tracker(), new CHeroVisitCmd(World(), game->humanHero, treasure)));
	EXPECT_EQ(game->human->GetResources().nGold, gold + 100);
	// A visit needs both a hero and an object that can be visited. A decoration is not
	// interactive, so the command fails, as it does without a hero.
	EXPECT_FALSE(ExecuteCommand(Tracker(), new CHeroVisitCmd(World(), game->humanHero, decoration)));
	EXPECT_FALSE(ExecuteCommand(Tracker(), new CHeroVisitCmd(World(), nullptr, treasure)));

	// The lookup runs again after the removal, so it compares through this pointer and not through
	// the plain one, which may no longer be usable by then.
	const CPtr<CAdvMapTreasure> held(treasure);
	auto onFloor = [&] {
		for (const CObj<CObjectBase> &object : World()->GetFloor(0)->GetObjects())
			if (object.GetPtr() == held.GetPtr())
				return true;
		return false;
	};
	// The visit above paid out but left the treasure on the floor; taking it away is the work of a
	// separate command.
	ASSERT_TRUE(onFloor());
	EXPECT_TRUE(ExecuteCommand(Tracker(), new CRemoveObjectCmd(World(), treasure)));
	EXPECT_FALSE(onFloor());
	// Removing nothing counts as success, whereas a visit without a hero is a failure.
	EXPECT_TRUE(ExecuteCommand(Tracker(), new CRemoveObjectCmd(World(), nullptr)));
}
} // namespace
