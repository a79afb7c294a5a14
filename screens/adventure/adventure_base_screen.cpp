/*
 * Builds, lights and saves the scenery shared by the 3-D map screens. InitScreen first makes the
 * window and one view per floor from the world's object sources, then chooses the floor to show,
 * and only then creates the birds and weather, because those are placed in the chosen view and run
 * on the screen's own clock. Serialize keeps the created objects together with the clock node, so
 * a loaded screen gets its scenery back without another InitScreen.
 */
#include "screens/adventure/adventure_base_screen.h"

#include "scene/animation/skeleton_animator.h"
#include "misc/class_registry.h"
#include "terrain/ambience/birds.h"

namespace NUI
{
CAdventureBaseScreen::CAdventureBaseScreen(NDb::SAdvMapDesc *map) : mapDesc(map) { ticker.Init(); }

CAdventureBaseScreen::~CAdventureBaseScreen()
{
	// The scenery is released first, while the clock and map record it was made from are still
	// held.
	ambientObjects.clear();
	birds.clear();
	birdNodes.clear();
	ticker.pTime = nullptr;
	mapDesc = nullptr;
}

bool CAdventureBaseScreen::InitScreen(int32_t windowRecord, NWorld::IWorld *world)
{
	if (world == nullptr || mapDesc == nullptr)
		return false;
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	const int floors = mapDesc->GetFloorCount();
	for (int floor = 0; floor < floors; ++floor)
	{
		NWorld::IAdvMapFloor *mapFloor = world->GetFloor(floor);
		// A floor the world lacks still takes a slot, as null, so the index in the list remains
		// the floor number.
		sources.push_back(mapFloor != nullptr ? mapFloor->GetSyncSource() : nullptr);
	}
	if (!CreateScreenWindow(windowRecord, sources))
		return false;

	// The environment lights every floor the same way, on the clock of the
	// view shown first.
	SCameraView *first = GetCurrentView();
	CCTime *worldClock = first != nullptr && first->renderWorld ? first->renderWorld->GetTime() : nullptr;
	for (SCameraView &view : cameraViews)
		if (view.gameView && mapDesc->ambientLight.GetPtr() != nullptr)
			view.gameView->SetAmbientLight(mapDesc->ambientLight.GetPtr(), worldClock);

	// The start floor must exist both in the world and among the views; otherwise the current view
	// stays as it was.
	if (world->IsValidFloor(mapDesc->startFloor) && mapDesc->startFloor < GetCameraViewCount())
		currentCameraView = mapDesc->startFloor;
	SCameraView *shown = GetCurrentView();
	if (shown != nullptr && shown->renderWorld)
		shown->renderWorld->SetWind(mapDesc->wind.GetPtr());
	// The clock is set before the birds and weather are made, since both are handed its node.
	ticker.Set(AMBIENCE_START_TIME);

	NGScene::CGameView *view = shown != nullptr ? shown->gameView.GetPtr() : nullptr;
	if (view != nullptr)
		NRender::CreateBirds(&birds, &birdNodes, mapDesc->sizeX, mapDesc->sizeY, view, ticker.pTime, mapDesc->birds.GetPtr(),
			mapDesc->birdsDensity);

	// The weather hangs over every floor but the underground.
	ambientObjects.clear();
	if (currentCameraView != 1 && view != nullptr)
		for (const NDb::CRecordRef<NDb::SAdvMapWeather> &entry : mapDesc->weather)
		{
			CObj<CObjectBase> object;
			if (const NDb::SAdvMapWeather *weather = entry.GetPtr())
			{
				NRender::SAmbientEffect effect;
				effect.effect = weather->effect;
				effect.height = weather->value;
				object = NRender::CreateAmbientEffect(view, ticker.pTime, &effect);
			}
			// An entry without a record is stored as null, which keeps the objects in step with
			// the map's weather list.
			ambientObjects.push_back(object);
		}
	return true;
}

int CAdventureBaseScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseScreen>(this);
	saver.AddRecordRef(2, &mapDesc);
	// Only the clock's node: the first advance after loading starts afresh.
	if (saver.StartChunk(3, 1))
	{
		saver.AddObj(2, &ticker.pTime);
		saver.FinishChunk();
	}
	if (saver.IsReading())
		ticker.nLastTick = 0;
	saver.AddObjVector(4, &birdNodes);
	saver.AddObjVector(5, &birds);
	saver.AddObjVector(6, &ambientObjects);
	return 0;
}
} // namespace NUI

REGISTER_CLASS(NUI::CAdventureBaseScreen::CLASS_ID, NUI::CAdventureBaseScreen)
