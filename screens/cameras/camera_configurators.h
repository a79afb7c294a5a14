#pragma once
// Camera configurators fit a freshly made camera to one kind of screen: its
// limits, the bounds of its target, near and far, field of view and start
// placement. The adventure map's takes the mission camera's tuning; the
// combat arena's frames the battle's grid, fixed or free; the scene screens'
// (town, fort, hero, main menu) takes the camera stored with the scene's
// arena description. They hold nothing worth saving.
#include "screens/cameras/camera.h"
#include "world/records/db_arena.h"
#include "world/state/combat_interface.h"

class ICameraConfigurator : public CObjectBase
{
public:
	virtual void Configure(ICamera *camera) = 0;
};

class CAdvMapCameraConfigurator : public ICameraConfigurator
{
	OBJECT_BASIC_METHODS(CAdvMapCameraConfigurator);

public:
	// The size of the shown map floor in tiles.
	static CAdvMapCameraConfigurator *Create(int32_t width, int32_t height);
	void Configure(ICamera *camera) override;

private:
	int32_t mapWidth = 0;
	int32_t mapHeight = 0;
};

class CArenaCameraConfigurator : public ICameraConfigurator
{
	OBJECT_BASIC_METHODS(CArenaCameraConfigurator);

public:
	// fixed: the target stays put and the camera only turns a little.
	static CArenaCameraConfigurator *Create(NWorld::ICombat *combat, bool fixed);
	void Configure(ICamera *camera) override;

private:
	CObj<NWorld::ICombat> combat;
	bool fixedCamera = false;
};

class CTownCameraConfigurator : public ICameraConfigurator
{
	OBJECT_BASIC_METHODS(CTownCameraConfigurator);

public:
	static CTownCameraConfigurator *Create(NDb::SArenaDesc *arenaDesc);
	void Configure(ICamera *camera) override;

private:
	CPtr<NDb::SArenaDesc> arenaDesc;
};
