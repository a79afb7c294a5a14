#pragma once
// The ballista box: a small purchase window over the town screen for the
// town's garrison hero. It shows the war machine's model, its price of 1000
// gold and a "Buy" button that is enabled when the player's gold covers the
// price; "MB_Build" hands the purchase (hero and price) to the opener's
// IBuildInTownNotify, "MB_Cancel" only closes the box.
#include <cstdint>

#include "main/game_messages.h"
#include "scene/nodes/scene_nodes.h"
#include "screens/fort/build_in_town_notify.h"
#include "ui/ui_records.h"
#include "ui/window.h"

namespace NUI
{
class CBalistaBox : public CWindow
{
	OBJECT_BASIC_METHODS(CBalistaBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2D131D00;
	static constexpr int32_t BOX_RECORD = 122;
	static constexpr int32_t MODEL_RECORD = 938;
	static constexpr int32_t PRICE = 1000;
	static constexpr float MODEL_DEPTH = 92.0f;
	static constexpr const char *NAME = "BalistaBox";

	// The class factory's empty box (loading fills it).
	CBalistaBox() { Subscribe(); }
	CBalistaBox(NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify);

	// Exactly the price is enough: the purchase command takes gold down to 0.
	static bool CanAfford(int32_t gold) { return gold >= PRICE; }

	int32_t GetPrice() const { return nPrice; }
	int32_t GetGold() const { return nGold; }
	NGScene::CCFBTransform *GetModel() const { return pModel.GetPtr(); }
	// Shows the model in the middle of "View" (in the game view of the screen that owns the tree).
	void ShowModel();

	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	// Chunks 1 the window, 2 record, 3 hero, 4 model, 5 price, 6 gold, 7 notify, 8 the window's own record copy.
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	void Close();
	bool OnMBBuild(const SGameMessage &message);
	bool OnMBCancel(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NWorld::CHero> pHero;
	CObj<NGScene::CCFBTransform> pModel;
	int32_t nPrice = PRICE;
	int32_t nGold = 0;
	CPtr<IBuildInTownNotify> pNotify;
	CObj<NDb::SWindowSimple> pInstance;
	// The model's scene object while the box shows it (not saved: made again by ShowModel).
	CObj<CObjectBase> pModelObject;
};

// Builds the box from record 122, centres it in the parent, adds it there
// and shows the model. Null (and no box) for a null parent.
IWindow *ShowBalistaBox(IWindow *parent, NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify);
} // namespace NUI
