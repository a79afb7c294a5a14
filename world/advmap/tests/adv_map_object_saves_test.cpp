// Saved state of the simple map objects and of every dialog entry: saved
// games (also of format version 1, which stores no element counts), the
// version tracker's snapshots, clones and resets, the chunk layout, and saves
// damaged on the way that must load without a crash.
#include <gtest/gtest.h>

#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#ifdef ENGINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_simple_objects.h"
#include "world/advmap/dialog_entries.h"
#include "world/advmap/visit_commands.h"
#include "world/game/tests/world_test_game.h"

namespace NAdvMapObjectSavesTest
{
namespace
{
using namespace NWorld;
using NWorldTest::SGame;

// Builds one world with a row of map objects and a list of dialog entries, then saves, loads,
// clones, resets, restores and damages them. Comparison goes through text: Describe and
// DescribeEntry print an object's state, and a field missing from the text is not compared. SetUp
// builds the objects before the entries, because some entries point at them. Tests pick both by
// position in the two lists, so the order in BuildObjects and BuildEntries is part of the
// expectations. CChunkTreeRecorder replaces the real saver where the chunk layout itself is
// checked.
constexpr float PI = std::numbers::pi_v<float>;
constexpr int32_t TYPE = 9500;
// A type record has the object's number added to 9500 and a placed record the same number added to
// 9600: mine 4 has type 9504 and record 9604.
constexpr int32_t PLACED = 9600;

template <class T> T *Record(int32_t number) { return NHeroTest::MakeRecord<T>(number); }

// Characters from 128 up all become '?', so two texts that differ only there would compare as
// equal; the texts built below are plain ASCII.
std::string Narrow(const nstl::wstring &text)
{
	std::string out;
	for (char16_t c : text)
		out += c < 128 ? char(c) : '?';
	return out;
}

template <class T> int32_t NumberOf(const T *record) { return record != nullptr ? record->GetRecordNumber() : 0; }

// Gives 0 for null and -1 for an object that is neither a player nor versioned. The player is
// tried first, so an object that is both reports its player id.
int32_t IdOf(CObjectBase *object)
{
	if (auto *player = dynamic_cast<IPlayer *>(object))
		return player->GetID();
	if (auto *base = dynamic_cast<CRMBase *>(object))
		return base->GetObjectID();
	return object != nullptr ? -1 : 0;
}

void Cells(std::ostringstream &out, const nstl::vector<CVec2> &cells)
{
	out << "[";
	for (const CVec2 &cell : cells)
		out << cell.x << "," << cell.y << ";";
	out << "]";
}

// Everything a map object keeps, as text, so that two objects compare at once.
std::string Describe(CObjectBase *object)
{
	std::ostringstream out;
	// An object of another kind, or null, gets a fixed text, so a failed load shows as a
	// difference and not as a crash.
	auto *base = dynamic_cast<CAdvMapObjectBase *>(object);
	if (base == nullptr)
		return "not a map object";
	// The class name is part of the text, so an object loaded as another class is noticed. The
	// render object and the world are only noted as present, since a loaded game has its own at
	// other addresses. Floats print with the stream's default six digits, which hides smaller
	// differences.
	out << typeid(*object).name() << " id " << base->GetObjectID() << " pos " << base->GetPosition().x << ","
		<< base->GetPosition().y << "," << base->GetPosition().z << " dir " << base->GetDirection() << " floor "
		<< base->GetFloor() << " en " << base->IsEnabled() << " mark " << base->IsMarked() << " rec "
		<< base->GetRecordClassId() << "/" << base->GetRecordNumber() << " shared " << NumberOf(base->GetShared()) << " model "
		<< NumberOf(base->GetModel()) << " render " << (base->GetRenderObject() != nullptr) << " world "
		<< (base->GetWorld() != nullptr);
	Cells(out, base->GetFootprintCells());
	Cells(out, base->GetActiveCells());
	Cells(out, base->GetRenderCells());
	// These casts are not alternatives: an ownable object prints its owner here and then the part
	// of its own class below.
	if (auto *flagged = dynamic_cast<CAdvMapFlagged *>(object))
		out << " owner " << IdOf(flagged->GetOwner());
	if (auto *decoration = dynamic_cast<CAdvMapStatic *>(object))
		out << " own " << NumberOf(decoration->GetOwnRecord());
	if (auto *artifact = dynamic_cast<CAdvMapArtifact *>(object))
		out << " own " << NumberOf(artifact->GetOwnRecord()) << " artifact "
			<< (artifact->GetArtifact() != nullptr ? NumberOf(artifact->GetArtifact()->GetRecord()) : -1);
	if (auto *mine = dynamic_cast<CAdvMapMine *>(object))
		out << " own " << NumberOf(mine->GetOwnRecord());
	if (auto *mine = dynamic_cast<CAdvMapAbanMine *>(object))
		out << " own " << NumberOf(mine->GetOwnRecord());
	if (auto *garrison = dynamic_cast<CAdvMapGarrison *>(object))
		out << " own " << NumberOf(garrison->GetOwnRecord());
	if (auto *sign = dynamic_cast<CAdvMapSign *>(object))
		out << " own " << NumberOf(sign->GetOwnRecord());
	return out.str();
}

void Texts(std::ostringstream &out, const nstl::vector<nstl::wstring> &texts)
{
	// The count comes first, so an empty list and a list holding one empty text look different.
	out << " texts " << texts.size() << ":";
	for (const nstl::wstring &text : texts)
		out << Narrow(text) << ";";
}

void Icons(std::ostringstream &out, const nstl::vector<TDialogIcon> &icons)
{
	out << " icons " << icons.size() << ":";
	for (const TDialogIcon &icon : icons)
		out << NumberOf(icon.GetPtr()) << ";";
}

std::string DescribeEntry(CObjectBase *object)
{
	std::ostringstream out;
	auto *entry = dynamic_cast<CBaseDialogLogEntry *>(object);
	if (entry == nullptr)
		return "not an entry";
	out << typeid(*object).name() << " id " << entry->GetObjectID() << " kind " << entry->GetType() << " player "
		<< IdOf(entry->GetPlayer()) << " sound " << NumberOf(entry->GetSound()) << " object " << IdOf(entry->GetObject());
	if (auto *chest = dynamic_cast<CChestDialogLogEntry *>(object))
		out << " hero " << IdOf(chest->GetHero()) << " gold " << chest->GetGold() << " exp " << chest->GetExperience();
	if (auto *treasure = dynamic_cast<CTreasureDialogLogEntry *>(object))
	{
		for (int i = 0; i < SResources::COUNT; ++i)
			out << " " << treasure->GetAmounts()[i];
		out << Narrow(treasure->GetFirstText()) << Narrow(treasure->GetSecondText());
	}
	if (auto *levelUp = dynamic_cast<CLevelUpDialogLogEntry *>(object))
	{
		out << " hero " << IdOf(levelUp->GetHero()) << " level " << levelUp->GetLevel() << " stat " << levelUp->GetStat()
			<< " choices";
		for (const auto &choice : levelUp->GetChoices())
			out << " " << choice.first << "/" << choice.second;
	}
	if (auto *visit = dynamic_cast<CHeroVisitDialogLogEntry *>(object))
	{
		// The bar shows where the title ends, so text that moved from one field to the other is
		// noticed.
		out << " " << Narrow(visit->GetTitle()) << "|" << Narrow(visit->GetText());
		Texts(out, visit->GetItemTexts());
		Icons(out, visit->GetItemIcons());
	}
	if (auto *dwelling = dynamic_cast<CHeroVisitDwellingDialogLogEntry *>(object))
		out << " hero " << IdOf(dwelling->GetHero()) << " dwelling " << IdOf(dwelling->GetDwelling()) << " "
			<< Narrow(dwelling->GetText());
	if (auto *fight = dynamic_cast<CFightGuardsDialogLogEntry *>(object))
		out << " hero " << IdOf(fight->GetHero()) << " guarded " << IdOf(fight->GetGuarded());
	if (auto *flee = dynamic_cast<CFleeFightDialogLogEntry *>(object))
		out << " hero " << IdOf(flee->GetHero()) << " monster " << IdOf(flee->GetMonster());
	if (auto *join = dynamic_cast<CJoinFleeDialogLogEntry *>(object))
	{
		out << " hero " << IdOf(join->GetHero()) << " monster " << IdOf(join->GetMonster()) << " slot " << join->GetJoinSlot()
			<< " value " << join->GetValue() << " price";
		for (int i = 0; i < SResources::COUNT; ++i)
			out << " " << join->GetPrice()[i];
		Texts(out, join->GetPriceTexts());
		Icons(out, join->GetPriceIcons());
	}
	if (auto *ship = dynamic_cast<CBuildShipDialogLogEntry *>(object))
	{
		out << " hero " << IdOf(ship->GetHero()) << " shipyard " << IdOf(ship->GetShipyard());
		Texts(out, ship->GetPriceTexts());
		Icons(out, ship->GetPriceIcons());
	}
	if (auto *scene = dynamic_cast<CCutSceneLogEntry *>(object))
		out << " scene " << scene->GetCutScene();
	if (auto *interactive = dynamic_cast<CInteractiveDialogLogEntry *>(object))
		out << " hero " << IdOf(interactive->GetHero());
	return out.str();
}

// A guarded object for the fight-guards entry.
class CGuardedStandIn : public NWorldTest::CTestObject, public IAdvMapGuarded
{
	OBJECT_BASIC_METHODS(CGuardedStandIn);

public:
	// The registration at the end of the file uses this id. The fixture places such an object in
	// the world that is saved, and the loader needs the id to make the class again.
	static constexpr uint32_t CLASS_ID = 0x7E57A001;
	nstl::vector<CObj<CCreature>> guards;

	// Needed to make an object by its class id, when no world or cell is at hand yet.
	CGuardedStandIn() = default;
	CGuardedStandIn(IWorld *world, const TCell &cell) : CTestObject(world, cell, 0) {}
	const nstl::vector<CObj<CCreature>> &GetGuards() override { return guards; }
	void RemoveGuard(CCreature *) override {}
	void OnGuardsDefeated(IWorld *) override {}
};

nstl::vector<nstl::wstring> WideList(std::initializer_list<const char16_t *> texts)
{
	nstl::vector<nstl::wstring> list;
	for (const char16_t *text : texts)
		list.push_back(text);
	return list;
}

class MapObjectSavesTest : public NWorldTest::CWorldRecordsTest
{
protected:
	std::unique_ptr<SGame> game;
	// Tests and entries use positions in this list: 0 static, 1 treasure, 2 artifact, 3 mine, 4
	// abandoned mine, 5 garrison, 6 sign.
	nstl::vector<CObj<CObjectBase>> objects;
	nstl::vector<CObj<CObjectBase>> entries;

	void SetUp() override
	{
		CWorldRecordsTest::SetUp();
		game = std::make_unique<SGame>();
		BuildObjects();
		BuildEntries();
		game->tracker->CommitVersion();
	}
	void TearDown() override
	{
		// The lists hold owning references, so they are emptied before the game with its tracker
		// and world goes, and the base set-up is undone last.
		objects.clear();
		entries.clear();
		game.reset();
		CWorldRecordsTest::TearDown();
	}

	IWorld *World() const { return game->world; }
	SMapPlacement At(const TCell &cell, float facing) const
	{
		SMapPlacement placement;
		placement.vPosition = NWorldTest::CellCentre(game->world, 0, cell);
		placement.fDirection = facing;
		return placement;
	}
	template <class T> T *Type(int32_t number)
	{
		T *type = Record<T>(TYPE + number);
		type->footprintCells.push_back(CVec2(1, 0));
		type->footprintCells.push_back(CVec2(0, -1));
		type->renderCells.push_back(CVec2(2, 1));
		type->model = Record<NDb::SModel>(TYPE + number);
		type->sound = Record<NDb::SSound>(TYPE + number);
		type->texts.push_back(NHeroTest::MakeText(TYPE + number, u"name"));
		return type;
	}
	template <class TPlaced> TPlaced *Placed(int32_t number, NDb::SAdvMapObjectBaseShared *type)
	{
		TPlaced *placed = Record<TPlaced>(PLACED + number);
		// The pointer type is taken from the record's own field, so one template serves each
		// record class. A type of the wrong class turns into null here without an error.
		placed->shared = dynamic_cast<decltype(placed->shared.GetPtr())>(type);
		return placed;
	}
	// The object goes both on the world's floor and in the list, so a save holds two references to
	// it that must load as one object. The argument comes back in its own class for further
	// changes.
	template <class T> T *Put(T *object)
	{
		NWorldTest::Place(World(), 0, object);
		objects.push_back(object);
		return object;
	}

	void BuildObjects()
	{
		Put(new CAdvMapStatic(World(), Placed<NDb::SAdvMapStatic>(1, Type<NDb::SAdvMapStaticShared>(1)), At(TCell(2, 2), PI / 2)));
		auto *treasureType = Type<NDb::SAdvMapTreasureShared>(2);
		treasureType->type = 2;
		Put(new CAdvMapTreasure(World(), Placed<NDb::SAdvMapTreasure>(2, treasureType), nullptr, At(TCell(4, 2), PI)));
		auto *artifactType = Type<NDb::SAdvMapArtifactShared>(3);
		artifactType->artifact = Record<NDb::SArtifact>(7);
		Put(new CAdvMapArtifact(World(), Placed<NDb::SAdvMapArtifact>(3, artifactType), nullptr, At(TCell(6, 2), 0)));
		auto *minePlaced = Placed<NDb::SAdvMapMine>(4, Type<NDb::SAdvMapMineShared>(4));
		// This mine gets its owner from the record, the abandoned one below by SetOwner, so both
		// ways of owning are saved.
		minePlaced->owner = 2;
		CAdvMapMine *mine = Put(new CAdvMapMine(World(), minePlaced, At(TCell(8, 2), 3 * PI / 2)));
		mine->SetMarked();
		CAdvMapAbanMine *abandoned =
			Put(new CAdvMapAbanMine(World(), Placed<NDb::SAdvMapAbanMine>(5, Type<NDb::SAdvMapAbanMineShared>(5)), At(TCell(10, 2), 0)));
		abandoned->SetOwner(game->human);
		abandoned->Disable();
		auto *garrisonPlaced = Placed<NDb::SAdvMapGarrison>(6, Type<NDb::SAdvMapGarrisonShared>(6));
		garrisonPlaced->owner = 1;
		Put(new CAdvMapGarrison(World(), garrisonPlaced, At(TCell(12, 2), PI / 2)));
		auto *signPlaced = Placed<NDb::SAdvMapSign>(7, Type<NDb::SAdvMapSignShared>(7));
		signPlaced->message = NHeroTest::MakeText(TYPE + 70, u"Go west");
		Put(new CAdvMapSign(World(), signPlaced, At(TCell(14, 2), 0)));
	}

	void BuildEntries()
	{
		CRMVersionTracker *tracker = game->tracker;
		IPlayer *human = game->human;
		NDb::SSound *sound = Record<NDb::SSound>(TYPE + 90);
		CObjectBase *hero = game->humanHero.GetPtr();
		CHero *worldHero = game->humanHero->GetHero();
		const nstl::vector<TDialogIcon> icons = {Record<NDb::STexture>(TYPE + 91), Record<NDb::STexture>(TYPE + 92)};
		// The local pointer ends with this function; Place has by then put the object on the
		// world's floor, and the entry refers to it as well.
		CObj<CGuardedStandIn> guarded = new CGuardedStandIn(World(), TCell(16, 2));
		NWorldTest::Place(World(), 0, guarded.GetPtr());
		// The negative experience shows that the sign survives.
		entries.push_back(new CChestDialogLogEntry(tracker, human, sound, hero, 1500, -7));
		// Default-made, with no tracker or player: an entry whose fields were not set has to save
		// and load too.
		entries.push_back(new CTreasureDialogLogEntry());
		entries.push_back(new CLevelUpDialogLogEntry(tracker, human, worldHero, 3, 2, {{5, 1}, {6, 2}}));
		entries.push_back(new CLevelUpDialogLogEntry(tracker, human, nullptr, worldHero, 4, 0, {}));
		entries.push_back(new CHeroVisitDialogLogEntry(tracker, human, sound, u"Title", u"Text"));
		entries.push_back(new CHeroVisitDialogLogEntry(tracker, human, nullptr, u"Feats", u"New", WideList({u"one", u"two"}), icons));
		entries.push_back(new CHeroVisitDwellingDialogLogEntry(tracker, human, sound, worldHero, game->dwelling.GetPtr(), u"Hire?"));
		entries.push_back(new CFightGuardsDialogLogEntry(tracker, human, game->humanHero, guarded));
		entries.push_back(new CFleeFightDialogLogEntry(tracker, human, game->humanHero, game->monster));
		// Seven different amounts make a swapped or lost resource visible, and at four bytes each
		// they are the 28 bytes that ChunkLayout expects.
		entries.push_back(new CJoinFleeDialogLogEntry(tracker, human, game->humanHero, game->monster, 3, SResources(1, 2, 3, 4, 5, 6, 7),
			WideList({u"7 gold"}), icons, 42));
		entries.push_back(new CBuildShipDialogLogEntry(tracker, human, sound, game->humanHero, objects[1], WideList({u"a", u"b", u"c"}), icons));
		entries.push_back(new CCutSceneLogEntry(tracker, human, 1));
		entries.push_back(new CInteractiveDialogLogEntry(tracker, human, sound, hero, objects[6]));
	}

	// Takes pointers because the saver uses the same calls for reading and writing; the chunk
	// numbers 1 to 4 have to match those in Load.
	std::vector<uint8_t> Save(CObj<CRMVersionTracker> *tracker, CObj<CWorld> *world, nstl::vector<CObj<CObjectBase>> *savedObjects,
		nstl::vector<CObj<CObjectBase>> *savedEntries) const
	{
		CMemoryStream stream;
		{
			// The block ends the saver before the buffer is read below, so nothing it holds back
			// can be missing from the bytes.
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
			saver->AddObj(1, tracker);
			saver->AddObj(2, world);
			saver->AddVector(3, savedObjects);
			saver->AddVector(4, savedEntries);
		}
		const char *data = stream.GetBuffer();
		return std::vector<uint8_t>(data, data + stream.GetSize());
	}
	struct SLoaded
	{
		CObj<CRMVersionTracker> tracker;
		CObj<CWorld> world;
		nstl::vector<CObj<CObjectBase>> objects;
		nstl::vector<CObj<CObjectBase>> entries;
	};
	static void Load(const std::vector<uint8_t> &bytes, SLoaded *loaded)
	{
		CMemoryStream stream;
		// data() of an empty vector may be null, so an empty save skips the write. Seek then goes
		// back to the start, because writing left the position at the end.
		if (!bytes.empty())
			stream.Write(bytes.data(), int(bytes.size()));
		stream.Seek(0);
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded->tracker);
		saver->AddObj(2, &loaded->world);
		saver->AddVector(3, &loaded->objects);
		saver->AddVector(4, &loaded->entries);
	}
	std::vector<uint8_t> SaveGame() { return Save(&game->tracker, &game->world, &objects, &entries); }

	void ExpectLoadedLikeTheGame(const SLoaded &loaded)
	{
		// A failed ASSERT returns from this helper only, and keeps the loop from indexing past the
		// shorter list.
		ASSERT_EQ(loaded.objects.size(), objects.size());
		for (size_t i = 0; i < objects.size(); ++i)
			EXPECT_EQ(Describe(loaded.objects[i]), Describe(objects[i]));
		ASSERT_EQ(loaded.entries.size(), entries.size());
		for (size_t i = 0; i < entries.size(); ++i)
			EXPECT_EQ(DescribeEntry(loaded.entries[i]), DescribeEntry(entries[i]));
	}
};

TEST_F(MapObjectSavesTest, SavedGamesKeepEveryObjectAndEntry)
{
	const std::vector<uint8_t> bytes = SaveGame();
	SLoaded loaded;
	Load(bytes, &loaded);
	ExpectLoadedLikeTheGame(loaded);
	// The loaded objects are the world's: the floor holds them.
	const auto &onFloor = loaded.world->GetFloor(0)->GetObjects();
	for (const CObj<CObjectBase> &object : loaded.objects)
	{
		bool found = false;
		for (const CObj<CObjectBase> &held : onFloor)
			found = found || held.GetPtr() == object.GetPtr();
		EXPECT_TRUE(found) << Describe(object);
	}
	// Saving the loaded game writes the same bytes.
	EXPECT_TRUE(Save(&loaded.tracker, &loaded.world, &loaded.objects, &loaded.entries) == bytes);
}

TEST_F(MapObjectSavesTest, SavesOfFormatVersionOneCountTheirElements)
{
	std::vector<uint8_t> bytes = SaveGame();
	ASSERT_EQ(bytes[0], 4); // the version chunk: id 4, length 4, the version
	ASSERT_EQ(bytes[2], 4);
	// Only the version changes, the other bytes stay as version 4 wrote them. The reader then
	// takes the save as version 1 and has to find the number of elements from the chunks
	// themselves.
	bytes[2] = 1;
	SLoaded loaded;
	Load(bytes, &loaded);
	ExpectLoadedLikeTheGame(loaded);
}

TEST_F(MapObjectSavesTest, DialogKindsAndIdentity)
{
	// Parallel to BuildEntries. 3 and 4 come twice because the level-up and the hero visit are
	// each built in two forms.
	const int kinds[] = {1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 10, 12, 13};
	ASSERT_EQ(entries.size(), std::size(kinds));
	for (size_t i = 0; i < entries.size(); ++i)
	{
		auto *entry = dynamic_cast<IWorldDialogLogEntry *>(entries[i].GetPtr());
		EXPECT_EQ(entry->GetType(), kinds[i]) << DescribeEntry(entries[i]);
		// Every registered entry class is made by its id.
		const uint32_t classId = NClassRegistry::GetClassId(entries[i]);
		ASSERT_NE(classId, 0u) << DescribeEntry(entries[i]);
		const CObj<CObjectBase> made = NClassRegistry::CreateObjectById(classId);
		// typeid needs a dereferenced object to give the class it really has; a pointer would give
		// the declared type.
		const CObjectBase &madeEntry = *made.GetPtr();
		const CObjectBase &savedEntry = *entries[i].GetPtr();
		EXPECT_EQ(typeid(madeEntry), typeid(savedEntry));
	}
	// Fight offers carry no sound; the level-up takes record 88 when there is one.
	EXPECT_EQ(dynamic_cast<IWorldDialogLogEntry *>(entries[7].GetPtr())->GetSound(), nullptr);
	EXPECT_EQ(dynamic_cast<IWorldDialogLogEntry *>(entries[9].GetPtr())->GetSound(), nullptr);
	EXPECT_EQ(dynamic_cast<IWorldDialogLogEntry *>(entries[11].GetPtr())->GetSound(), nullptr);
	EXPECT_EQ(dynamic_cast<CCutSceneLogEntry *>(entries[11].GetPtr())->GetCutScene(), 1);
}

TEST_F(MapObjectSavesTest, ClonesKeepEverythingAndShareTheRenderObject)
{
	for (const CObj<CObjectBase> &object : objects)
	{
		const CObj<CObjectBase> copy = object->Clone();
		ASSERT_NE(copy.GetPtr(), nullptr);
		EXPECT_EQ(Describe(copy), Describe(object));
		// Describe only says whether there is a render object, so the sharing needs this check of
		// the addresses.
		EXPECT_EQ(dynamic_cast<CAdvMapObjectBase *>(copy.GetPtr())->GetRenderObject(),
			dynamic_cast<CAdvMapObjectBase *>(object.GetPtr())->GetRenderObject());
	}
	auto *artifact = dynamic_cast<CAdvMapArtifact *>(objects[2].GetPtr());
	const CObj<CObjectBase> artifactCopy = artifact->Clone();
	EXPECT_EQ(dynamic_cast<CAdvMapArtifact *>(artifactCopy.GetPtr())->GetArtifact(), artifact->GetArtifact());
	for (const CObj<CObjectBase> &entry : entries)
	{
		const CObj<CObjectBase> copy = entry->Clone();
		ASSERT_NE(copy.GetPtr(), nullptr);
		EXPECT_EQ(DescribeEntry(copy), DescribeEntry(entry));
	}
}

TEST_F(MapObjectSavesTest, ResetKeepsTheCountsAndEmptiesTheFields)
{
	auto check = [](CObjectBase *original, auto describe) {
		const CObj<CObjectBase> copy = original->Clone();
		// A second, plain reference, so the plain count is above zero and a reset that cleared it
		// would be seen.
		const CPtr<CObjectBase> plain(copy.GetPtr());
		const uint32_t owning = copy->GetOwningWord();
		const int32_t plainCount = copy->GetPlainCount();
		copy->DestroyContents();
		// The tracker noted the reset copy under the original's id; the
		// original takes that place back, so only the counts held elsewhere remain.
		if (auto *versioned = dynamic_cast<CRMBase *>(original))
			versioned->MarkChanged();
		EXPECT_EQ(copy->GetOwningWord(), owning);
		EXPECT_EQ(copy->GetPlainCount(), plainCount);
		// A newly made object of the same class is the measure for a reset one: both must give the
		// same text.
		const CObj<CObjectBase> fresh = NClassRegistry::CreateObjectById(NClassRegistry::GetClassId(original));
		ASSERT_NE(fresh.GetPtr(), nullptr);
		EXPECT_EQ(describe(copy.GetPtr()), describe(fresh.GetPtr()));
	};
	for (const CObj<CObjectBase> &object : objects)
		check(object, Describe);
	for (const CObj<CObjectBase> &entry : entries)
		check(entry, DescribeEntry);
	const CObj<CAdvMapStatic> empty = new CAdvMapStatic();
	EXPECT_FALSE(empty->IsEnabled());
	EXPECT_EQ(empty->GetRecord(), nullptr);
	EXPECT_EQ(empty->GetRenderObject(), nullptr);
}

TEST_F(MapObjectSavesTest, TheTrackerRestoresEveryObject)
{
	std::vector<std::string> before;
	for (const CObj<CObjectBase> &object : objects)
		before.push_back(Describe(object));
	// The number of this version is what RestoreVersion goes back to, so it is taken before the
	// first change.
	const int32_t version = game->tracker->CommitVersion();
	for (const CObj<CObjectBase> &object : objects)
	{
		auto *base = dynamic_cast<CAdvMapObjectBase *>(object.GetPtr());
		base->SetDirection(base->GetDirection() + PI / 2);
		base->SetPosition(base->GetPosition() + CVec3(0, 2, 0));
		// Toggled and not set, so the flag changes whatever it was; the abandoned mine starts out
		// disabled.
		base->IsEnabled() ? base->Disable() : base->Enable();
		base->IsMarked() ? base->ClearMarked() : base->SetMarked();
		if (auto *flagged = dynamic_cast<CAdvMapFlagged *>(base))
			flagged->SetOwner(game->computer);
	}
	// The changes get a version of their own, so the restore has to undo committed state and not
	// just pending edits.
	game->tracker->CommitVersion();
	game->tracker->RestoreVersion(version);
	for (size_t i = 0; i < objects.size(); ++i)
		EXPECT_EQ(Describe(objects[i]), before[i]);
}

// A writing saver that notes every chunk with its nesting and size.
class CChunkTreeRecorder : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CChunkTreeRecorder);

public:
	std::vector<std::string> chunks;
	std::vector<int> path;

	// Returning true lets the object write the chunk's contents, and the id stays on the path
	// until FinishChunk, so names inside begin with it.
	bool StartChunk(uint8_t id, int index) override
	{
		path.push_back(id);
		Note("", index, -1);
		return true;
	}
	void FinishChunk() override { path.pop_back(); }
	int CountChunks(uint8_t) override { return 0; }
	void DataChunk(uint8_t id, void *, int size, int index) override
	{
		path.push_back(id);
		Note("", index, size);
		path.pop_back();
	}
	void WString(nstl::wstring &) override {}
	void String(nstl::string &) override {}
	void StoreObject(CObjectBase *) override {}
	CObjectBase *LoadObject() override { return nullptr; }
	// Makes Serialize take its writing side; the version below is the one that stores element
	// counts.
	bool IsReading() const override { return false; }
	int GetVersion() const override { return 4; }

private:
	void Note(const char *, int index, int size)
	{
		std::string name;
		for (int id : path)
			name += std::to_string(id) + ".";
		// An index of 1 is the plain case and is left out; StartChunk passes a size of -1, which
		// adds nothing to the name. Path 1, 6 with 20 bytes becomes "1.6.=20".
		if (index != 1)
			name += "#" + std::to_string(index);
		if (size >= 0)
			name += "=" + std::to_string(size);
		chunks.push_back(name);
	}
};

std::vector<std::string> ChunkTree(CObjectBase *object)
{
	CObj<CChunkTreeRecorder> recorder = new CChunkTreeRecorder();
	object->Serialize(*recorder);
	return recorder->chunks;
}

bool Has(const std::vector<std::string> &chunks, const std::string &name)
{
	for (const std::string &chunk : chunks)
		if (chunk == name)
			return true;
	return false;
}

TEST_F(MapObjectSavesTest, ChunkLayout)
{
	// The base part of an object with its twelve chunks, the placement as 20 raw bytes.
	const std::vector<std::string> decoration = ChunkTree(objects[0]);
	// The sizes follow from Type: 1.9 holds a count and 16 bytes for two footprint cells of 8
	// bytes, 1.10 a count of 0 without data, and 1.11 a count and 8 bytes for the one render cell.
	// The whole list is compared, so order matters too.
	const std::vector<std::string> expectedBase = {"1.", "1.1.", "1.1.1.", "1.1.1.2.=4", "1.1.1.3.", "1.1.2.", "1.2.",
		"1.2.1.=4", "1.2.2.=4", "1.3.", "1.3.1.=4", "1.3.2.=4", "1.4.", "1.4.1.=4", "1.4.2.=4", "1.5.", "1.6.=20", "1.7.=1",
		"1.8.=1", "1.9.", "1.9.1.=4", "1.9.2.=16", "1.10.", "1.10.1.=4", "1.11.", "1.11.1.=4", "1.11.2.=8", "1.12.", "2.",
		"2.1.=4", "2.2.=4"};
	EXPECT_EQ(decoration, expectedBase);
	// The ownable part nests the base one level deeper, then the owner.
	const std::vector<std::string> mine = ChunkTree(objects[3]);
	EXPECT_TRUE(Has(mine, "1.1.1.6.=20"));
	EXPECT_TRUE(Has(mine, "1.2."));
	EXPECT_TRUE(Has(mine, "2.1.=4"));
	const std::vector<std::string> artifact = ChunkTree(objects[2]);
	EXPECT_TRUE(Has(artifact, "3."));

	// A level-up with no choices writes a count of 0 and no data chunk.
	const std::vector<std::string> noChoices = ChunkTree(entries[3]);
	EXPECT_TRUE(Has(noChoices, "5.1.=4"));
	EXPECT_FALSE(Has(noChoices, "5.2.=0"));
	// Two choices of two four-byte numbers each give 16 bytes.
	EXPECT_TRUE(Has(ChunkTree(entries[2]), "5.2.=16"));
	// The entry base: the world-object part, the player, the sound.
	const std::vector<std::string> chest = ChunkTree(entries[0]);
	for (const char *name : {"1.1.2.=4", "1.2.", "1.3.1.=4", "1.3.2.=4", "2.", "3.=4", "4.=4"})
		EXPECT_TRUE(Has(chest, name)) << name;
	// Counts of 0 for the short hero-visit message.
	const std::vector<std::string> visit = ChunkTree(entries[4]);
	EXPECT_TRUE(Has(visit, "4.2.=4"));
	EXPECT_TRUE(Has(visit, "5.2.=4"));
	EXPECT_TRUE(Has(ChunkTree(entries[9]), "5.=28"));
}

TEST_F(MapObjectSavesTest, DamagedSavesLoadWithoutACrash)
{
#ifdef ENGINE_SANITIZE
	// Damaged keys can tie owning pointers into cycles (an object's render
	// object made to own the world), which counted pointers never free; those
	// objects are not what this test looks for.
	__lsan::ScopedDisabler cyclesMayLeak;
#endif
	const std::vector<uint8_t> bytes = SaveGame();
	ASSERT_GT(bytes.size(), 64u);
	// At most 40 cuts whatever the size, and the added 1 keeps the step above zero: 1000 bytes
	// give a step of 26 and 39 cuts. The first cut is the empty save.
	const size_t step = bytes.size() / 40 + 1;
	for (size_t cut = 0; cut < bytes.size(); cut += step)
	{
		SLoaded loaded;
		Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &loaded);
	}
	// A fixed seed damages the same bits in every run, so a failure can be repeated.
	uint32_t seed = 12345;
	for (int i = 0; i < 120; ++i)
	{
		std::vector<uint8_t> damaged = bytes;
		for (int j = 0; j < 4; ++j)
		{
			// The product may overflow, which for unsigned numbers wraps by definition. The
			// position comes from the bits above the lowest eight and the flipped bit from the
			// lowest three.
			seed = seed * 1103515245u + 12345u;
			damaged[(seed >> 8) % damaged.size()] ^= uint8_t(1u << (seed % 8));
		}
		SLoaded loaded;
		Load(damaged, &loaded);
		for (const CObj<CObjectBase> &object : loaded.objects)
		{
			// Whatever loaded answers its questions without a crash.
			if (auto *base = dynamic_cast<CAdvMapObjectBase *>(object.GetPtr()))
			{
				nstl::wstring name, description, status;
				base->GetLabel(name, description);
				base->GetRecordClassId();
				// No hero and no player are passed, which the visited object has to accept.
				if (auto *visited = dynamic_cast<CAdvMapInteractive *>(base))
					visited->GetNameAndDescription(name, description, status, nullptr, nullptr);
				if (auto *flagged = dynamic_cast<CAdvMapFlagged *>(base))
				{
					SResources production;
					flagged->GetProduction(&production);
					flagged->ApplyIncomeToOwner(true);
				}
			}
		}
	}
}
} // namespace

// Stands outside the unnamed namespace but in the same file, where the class name is still
// visible.
REGISTER_CLASS(CGuardedStandIn::CLASS_ID, CGuardedStandIn)
} // namespace NAdvMapObjectSavesTest
