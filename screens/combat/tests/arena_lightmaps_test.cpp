// The developer bake of an arena's lightmaps over a stand-in arena of two
// modifiable models, with no data folder mounted: every look of every model
// is visited in the order the files are named (the default looks first, then
// each other pair of states), the battle's looks are put back afterwards,
// nothing is written (not even beside the working folder) and the command
// says so. An arena without scenery bakes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/resource_db.h"
#include "scene/view/game_view.h"
#include "screens/combat/arena_lightmaps.h"
#include "world/records/db_arena.h"

namespace
{
std::vector<std::string> *journal = nullptr;

class CFakeModel : public NWorld::IModObject
{
	OBJECT_NOCOPY_METHODS(CFakeModel);

public:
	CFakeModel() = default;
	CFakeModel(const char *name, std::vector<int32_t> variants, int32_t state, int32_t variant)
		: name(name), variants(std::move(variants)), state(state), variant(variant)
	{
	}
	int32_t GetStateCount() override { return int32_t(variants.size()); }
	int32_t GetVariantCount(int32_t s) override { return s >= 0 && s < int32_t(variants.size()) ? variants[size_t(s)] : 0; }
	int32_t GetState() override { return state; }
	int32_t GetVariant() override { return variant; }
	void SetState(int32_t s) override { state = s; }
	void SetVariant(int32_t v) override
	{
		variant = v;
		if (journal)
			journal->push_back(name + " " + std::to_string(state) + " " + std::to_string(variant));
	}
	void SetChangeTime(int32_t) override {}
	NDb::SModel *GetModel(int32_t, int32_t) override { return nullptr; }
	bool IsValid(int32_t, int32_t) override { return true; }

	std::string name;
	std::vector<int32_t> variants;
	int32_t state = 0;
	int32_t variant = 0;
};

class CFakeArena : public NWorld::IArenaTownBase
{
	OBJECT_NOCOPY_METHODS(CFakeArena);

public:
	CObj<CObjectBase> set;
	NDb::SArenaDesc *desc = nullptr;
	CObj<CFakeModel> models[2];

	CObjectBase *GetObjectSet() override { return set.GetPtr(); }
	NDb::SArenaDesc *GetArenaDesc() override { return desc; }
	int GetModObjectNames(nstl::vector<nstl::string> *names) override
	{
		names->clear();
		for (const CObj<CFakeModel> &model : models)
			names->push_back(model->name.c_str());
		return int(names->size());
	}
	NWorld::IModObject *FindModObject(const nstl::string &name) override
	{
		for (const CObj<CFakeModel> &model : models)
			if (model->name == name.c_str())
				return model.GetPtr();
		return nullptr;
	}
	// Part ids as the object set gives them: the look plus 256 per place.
	int32_t GetObjectPartId(CObjectBase *object) override
	{
		for (int i = 0; i < 2; ++i)
			if (object == static_cast<CObjectBase *>(models[i].GetPtr()))
				return models[i]->state * 16 + models[i]->variant + 256 * (i + 1);
		return -1;
	}
};

std::vector<std::string> ConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}
} // namespace

TEST(ArenaLightmaps, EveryLookIsVisitedAndTheBattlesLooksComeBack)
{
	CObj<CFakeArena> arena = new CFakeArena;
	arena->set = new CFakeModel;
	arena->desc = NDb::GetOrCreate<NDb::SArenaDesc>(67001);
	// "gate": two states of one and two variants, shown in state 1 variant 1;
	// "tower": one state of one variant.
	arena->models[0] = new CFakeModel("gate", {1, 2}, 1, 1);
	arena->models[1] = new CFakeModel("tower", {1}, 0, 0);
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	ConsoleLines();
	std::vector<std::string> visited;
	journal = &visited;
	EXPECT_FALSE(NUI::BakeArenaLightmaps(arena, nullptr, view, 0));
	journal = nullptr;
	const std::vector<std::string> expected = {
		"gate 0 0", "tower 0 0", // the default looks for the arena's own file
		"gate 1 0", "gate 1 1",  // every other look of the gate
		"tower 0 0", "gate 1 1", // the battle's looks put back
	};
	EXPECT_EQ(visited, expected);
	EXPECT_EQ(arena->models[0]->state, 1);
	EXPECT_EQ(arena->models[0]->variant, 1);
	const std::vector<std::string> lines = ConsoleLines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "lm_calc: the arena's lightmaps were not written");
	EXPECT_FALSE(std::filesystem::exists("bin/lightmaps"));
}

TEST(ArenaLightmaps, AnArenaWithoutSceneryBakesNothing)
{
	CObj<CFakeArena> arena = new CFakeArena;
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	ConsoleLines();
	EXPECT_FALSE(NUI::BakeArenaLightmaps(arena, nullptr, view, 0));
	EXPECT_FALSE(NUI::BakeArenaLightmaps(nullptr, nullptr, view, 0));
	const std::vector<std::string> lines = ConsoleLines();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0], "lm_calc: this arena has no scenery to bake");
}
