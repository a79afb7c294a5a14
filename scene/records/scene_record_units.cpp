// Keeps every registration unit of the scene's records linked: a program
// that links this unit gets all their classes and record-source names.
#include "misc/class_registry.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)
LINK_REGISTRATION_UNIT(ModelRecords)
LINK_REGISTRATION_UNIT(AnimationRecords)
LINK_REGISTRATION_UNIT(SoundRecord)
LINK_REGISTRATION_UNIT(EffectRecords)
LINK_REGISTRATION_UNIT(LightRecords)
DEFINE_REGISTRATION_UNIT(SceneRecords)
