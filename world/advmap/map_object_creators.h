#pragma once
// The constructors of the adventure-map object classes, by the class id each
// class is saved under. The world's population decides which class a placed
// record makes (resolving random objects first) and constructs it here.
// SetMapObjectCreator and SetMapHeroCreator put another constructor in the
// place of a class's own (tests use them to place stand-ins).
#include <cstdint>

#include "world/state/world_interface.h"

namespace NDb
{
struct SAdvMapHero;
struct SAdvMapObjectBase;
struct SAdvMapObjectBaseShared;
} // namespace NDb

namespace NWorld
{
class CHero;

// The class ids of the map-object classes (part of the save format).
namespace NMapObjectClass
{
constexpr uint32_t STATIC = 0x200C2C10;
constexpr uint32_t TREASURE = 0x16131540;
constexpr uint32_t MINE = 0x16131541;
constexpr uint32_t ABAN_MINE = 0x16131542;
constexpr uint32_t MONSTER = 0x16131543;
constexpr uint32_t BUILDING = 0x16131544;
constexpr uint32_t SHRINE = 0x75134C01;
constexpr uint32_t GARRISON = 0x75134C02;
constexpr uint32_t TENT = 0x75134C03;
constexpr uint32_t PRISON = 0x75134C04;
constexpr uint32_t DWELLING = 0x75134C05;
constexpr uint32_t SEER_HUT = 0x75134C06;
constexpr uint32_t SIGN = 0x75134C07;
constexpr uint32_t ARTIFACT = 0x75134C08;
constexpr uint32_t BUILDING_GUARDED = 0x7513FB40;
constexpr uint32_t SHIPYARD = 0x1615FD02;
constexpr uint32_t SHIP = 0x7515E400;
constexpr uint32_t HERO = 0x200C2C0F;
constexpr uint32_t TOWN = 0x200C2C11;
} // namespace NMapObjectClass

// A map object of one class from its placed record (which the constructor
// casts to its own record class), the shared record to use (the placed
// record's own, or the one a random draw chose) and the placement. The new
// object registers with the world's tracker; the caller takes the reference.
using TMapObjectCreator = CObjectBase *(*)(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
// A hero's map object, from its placed record or, without one, at the placement alone.
using TMapHeroCreator = IAdvMapHero *(*)(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement);

// Installs a constructor in place of the class's own (null puts the class's
// own back); answers the one it replaces (null for the class's own).
TMapObjectCreator SetMapObjectCreator(uint32_t objectClassId, TMapObjectCreator creator);
TMapHeroCreator SetMapHeroCreator(TMapHeroCreator creator);

// A new object of the class; null for an id that is not a map-object class
// built from records or when the constructor makes none.
CObjectBase *ConstructMapObject(uint32_t objectClassId, IWorld *world, NDb::SAdvMapObjectBase *record,
	NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement);
IAdvMapHero *ConstructMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement);
} // namespace NWorld
