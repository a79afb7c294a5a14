#pragma once
// The whole device layer in one include: types, results, formats, resources,
// the device and the device-creation object with its backend factory.
#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gfx_result.h"
#include "platform/gfxdevice/gfx_system.h"
