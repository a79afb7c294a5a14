#pragma once
// The game's input devices: the system keyboard and mouse and every attached
// game controller, read once per frame from their buffers into one list of
// device events ordered by the devices' sequence numbers. Every usable control
// has a numeric id and a name (the key names of bind lines); buttons of the
// keyboard and mouse get double-click twins, hat switches X and Y parts, and
// a device whose buffer overflowed, or that comes back after the game was
// inactive, is resynchronised from its immediate state so that no press or
// release is lost. Main thread only.
#include <cstdint>
#include <memory>

#include "main/input_buffered_event.h"
#include "main/input_control.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "platform/input/input_device.h"

namespace NInput
{
struct SInputEvent
{
	int32_t controlId = NO_CONTROL;
	int32_t subAxis = 0;
	int32_t kind = GMK_IDLE;
	// The control's new raw value minus its previous one.
	int32_t delta = 0;
	bool pressed = false;
	// Milliseconds.
	uint32_t time = 0;
};

struct SDevice
{
	// Position in the device list; the top byte of the device's control ids.
	int32_t index = 0;
	bool polled = false;
	// The last buffered read lost data; cleared by the resynchronisation.
	bool overflowed = false;
	nstl::string productName;
	int32_t deviceType = 0;
	int32_t stateSize = 0;
	std::shared_ptr<NPlatform::IInputDevice> device;
};

// Items read from one device per frame, and the buffer size asked of it.
constexpr uint32_t DEVICE_BUFFER_ITEMS = 1024;
constexpr int32_t CONTROLLER_AXIS_MIN = -10000;
constexpr int32_t CONTROLLER_AXIS_MAX = 10000;

// How Init obtains the input system; the program installs the SDL one.
void SetInputSystemFactory(NPlatform::TInputSystemFactory factory);

// window: the program's window, handed to the devices' cooperative levels.
// mouseBufferSize below 1 means DEVICE_BUFFER_ITEMS. Returns false when the
// input system or a system device cannot be set up; then nothing stays open.
bool Init(void *window, bool debuggerMouse, bool controllersNonExclusive, int32_t mouseBufferSize);
void Done();
bool IsInitialised();
// Acquires (and resynchronises) or releases every device.
bool SetActive(bool active);
// The per-frame read; at most one per tick of the millisecond clock.
void Update(bool active);
// Removes the oldest device event into out. Without one, out becomes the idle
// event of this tick and the answer is false.
bool TakeEvent(SInputEvent *out);
// Time of the last event taken.
uint32_t GetLastEventTime();

int32_t GetControlId(const nstl::string &name);
// Empty for an id that has no name.
nstl::string GetControlName(int32_t id);
// The control's kind and the factor its values are divided by: 1000 for hat
// parts, the device's granularity for mouse axes (120 for the wheel), 1
// otherwise; an unregistered id answers UNREGISTERED_KIND and 1.
int32_t GetControlScale(int32_t id, float *scale);

const nstl::vector<SDevice> &GetDevices();
// Registers the keyboard or mouse with every named control of its type.
void AddSystemDevice(const std::shared_ptr<NPlatform::IInputDevice> &device, int32_t stateSize);
// Names and registers a controller's objects and sets its data format; a
// controller whose format or buffer cannot be set is left out.
void AddGameController(const std::shared_ptr<NPlatform::IInputDevice> &device);
// Queues an event for every control of the device whose immediate value
// differs from the last value seen.
void ResyncDevice(SDevice *device);

// The system mouse is left to a debugger on systems too old to share it;
// legacySystem is also true when the system's version is unknown.
bool ShouldUseSystemMouse(bool debuggerPresent, bool debuggerMouse, bool legacySystem);
// X and Y parts of a hat angle (hundredths of a degree, 0 up), scaled by 1000;
// a centred hat gives 0 and 0.
void GetHatComponents(uint32_t angle, int32_t *x, int32_t *y);
} // namespace NInput
