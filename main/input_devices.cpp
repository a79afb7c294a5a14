/*
 * Turns keyboard, mouse and game-controller readings into one queue of input events and keeps the
 * tables that link control names, ids and last values. Init creates the devices, registers their
 * controls and acquires them; after that Update is called repeatedly and TakeEvent drains the
 * queue. Update gathers buffered records from the devices into a scratch list, sorts them by
 * sequence and queues them, splitting a hat reading into X and Y events as well. ResyncDevice is
 * the second source of events: it compares a snapshot of a device with the last values, after
 * activation or a buffer overflow. The functions share one module object without locking.
 */
#include "main/input_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "main/input_control_names.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "platform/clock.h"
#include "platform/input/debugger_presence.h"

namespace NInput
{
using namespace NPlatform;

namespace
{
constexpr uint32_t SCRATCH_RECORDS_PER_DEVICE = 2048;
// These sizes must match the standard formats set in Init: one byte per key code, and for the
// mouse three 4-byte axes plus eight button bytes, 12 + 8 = 20.
constexpr uint32_t KEYBOARD_STATE_BYTES = 256;
constexpr uint32_t MOUSE_STATE_BYTES = 20;
// Controller controls are made only for the first hat switch: all hats share one offset.
constexpr int MAX_HATS = 1;

// One buffered record and the raw value it carried (a hat's angle is needed
// after sorting).
struct SScratchRecord
{
	SBufferedEvent event;
	uint32_t value = 0;
};

// What a controller registers once its format has been accepted.
struct SPendingControl
{
	nstl::string name;
	SControl control;
};

// The whole state of the module. The control tables and name counters outlive a session, while the
// devices and the system are dropped by ReleaseEverything.
struct SModule
{
	NPlatform::TInputSystemFactory factory;
	std::shared_ptr<IInputSystem> system;
	nstl::vector<SDevice> devices;
	nstl::hash_map<int32_t, SControl> controls;
	nstl::hash_map<nstl::string, int32_t> idsByName;
	nstl::hash_map<int32_t, nstl::string> namesById;
	nstl::list<SInputEvent> events;
	// Filled and emptied within one Update; kept here so that its storage is reused.
	nstl::vector<SScratchRecord> scratch;
	bool initialised = false;
	bool active = false;
	// Set only after the levels were accepted for all devices, so a partly failed attempt is
	// repeated in full.
	bool cooperativeLevelsSet = false;
	void *window = nullptr;
	bool controllersNonExclusive = false;
	bool noSystemMouse = false;
	// Clock value of the last read; Update reads the devices at most once per value.
	uint32_t lastReadTick = 0;
	// Time of the last event handed out by TakeEvent, not of the last one queued.
	uint32_t lastEventTime = 0;
	// Joystick, gamepad, driving and other controllers; never reset.
	int nameCounters[4] = {0, 0, 0, 0};
};

SModule &Module()
{
	static SModule module;
	return module;
}

// Drops the subtype bits above the type: 0x0413 gives 0x13 = 19, the keyboard.
int32_t DeviceTypeByte(int32_t deviceType) { return deviceType & 0xff; }

bool IsSystemDevice(const SDevice &device)
{
	const int32_t type = DeviceTypeByte(device.deviceType);
	return type == IDT_KEYBOARD || type == IDT_MOUSE;
}

// Stores the control as given, so registering an id again also resets its last value and press
// time.
void Register(const nstl::string &name, const SControl &control)
{
	SModule &m = Module();
	m.controls[control.id] = control;
	// Later registrations of a name or an id replace the earlier ones.
	m.idsByName.erase(name);
	m.idsByName.insert(name, control.id);
	m.namesById.erase(control.id);
	m.namesById.insert(control.id, name);
}

SControl *FindControl(int32_t id)
{
	SModule &m = Module();
	auto it = m.controls.find(id);
	return it == m.controls.end() ? nullptr : &it->second;
}

// The caller must make sure that offset + 3 lies inside the state. Bytes E8 03 00 00 give 0x3E8 =
// 1000.
uint32_t ReadLittleEndian(const nstl::vector<uint8_t> &state, uint32_t offset)
{
	return uint32_t(state[offset]) | uint32_t(state[offset + 1]) << 8 | uint32_t(state[offset + 2]) << 16 |
		uint32_t(state[offset + 3]) << 24;
}

// Ends a session, also one that Init gave up halfway. The devices are unacquired before the
// references to them are dropped, and the system goes last. Events already queued stay in the
// queue.
void ReleaseEverything()
{
	SModule &m = Module();
	for (SDevice &device : m.devices)
		device.device->Unacquire();
	m.devices.clear();
	m.system.reset();
	m.initialised = false;
	m.active = false;
	m.cooperativeLevelsSet = false;
	// A later session starts afresh: its first update reads whatever the
	// clock says, and none of its presses completes a double click begun here.
	m.lastReadTick = 0;
	for (auto &entry : m.controls)
		entry.second.lastPressTime = 0;
}

// Sets a system device up as Init needs it; false when any step fails.
bool PrepareSystemDevice(IInputDevice &device, EInputStandardFormat format, uint32_t bufferSize, bool absoluteAxes)
{
	if (!InputSucceeded(device.SetStandardFormat(format)))
		return false;
	if (absoluteAxes && !InputSucceeded(device.SetAxisMode(true)))
		return false;
	return InputSucceeded(device.SetBufferSize(bufferSize));
}

// The button's record and, when it completes or ends a double click, its twin's.
void AddButtonRecords(const SInputObjectDatum &item, SControl &button, SScratchRecord &record)
{
	SModule &m = Module();
	const bool down = (item.data & BUTTON_DOWN_BIT) != 0;
	record.event.pressed = down ? 1 : 0;
	m.scratch.push_back(record);
	// Controller buttons have no twin; an unregistered twin would give an
	// event for a control nobody named.
	SControl *twin = FindControl(button.id | DOUBLE_CLICK_BIT);
	if (down)
	{
		// Presses at 1000 and 1300 are 300 ms apart and make a double click. The time is then set
		// to 0, so a third press at 1500 counts as a new first press and not as a second double
		// click. The unsigned difference stays right when the clock wraps between two presses.
		if (item.timeStamp - button.lastPressTime < DOUBLE_CLICK_MS)
		{
			if (twin != nullptr)
			{
				SScratchRecord twinRecord;
				FillBufferedEvent(&twinRecord.event, item, twin);
				twinRecord.event.pressed = 1;
				twinRecord.value = item.data;
				m.scratch.push_back(twinRecord);
			}
			button.lastPressTime = 0;
		}
		else
			button.lastPressTime = item.timeStamp;
	}
	else if (twin != nullptr && twin->lastValue != item.data)
	{
		// The twin is released together with its button. ResyncDevice leaves the twin's last value
		// at 0, so the release of a plain single click, carrying 0, does not get here.
		SScratchRecord twinRecord;
		FillBufferedEvent(&twinRecord.event, item, twin);
		twinRecord.event.pressed = 0;
		twinRecord.value = item.data;
		m.scratch.push_back(twinRecord);
	}
}

// Moves one device's buffered records into the scratch list. A failed read asks for the device
// again and gives up for this round; the next Update tries once more.
void ReadDevice(SDevice &device)
{
	SModule &m = Module();
	if (device.polled && !InputSucceeded(device.device->Poll()))
		device.device->Acquire();
	static SInputObjectDatum items[DEVICE_BUFFER_ITEMS];
	// Goes in as the room in the buffer and comes back as the number of records.
	uint32_t count = DEVICE_BUFFER_ITEMS;
	const EInputResult result = device.device->GetDeviceData(items, count);
	// An overflow still delivers records, so they are processed as usual; the flag makes Update
	// resynchronise the device afterwards.
	if (result == IR_BUFFER_OVERFLOW)
		device.overflowed = true;
	else if (!InputSucceeded(result))
	{
		device.device->Acquire();
		return;
	}
	for (uint32_t i = 0; i < count && i < DEVICE_BUFFER_ITEMS; ++i)
	{
		// Records of offsets without a registered control are dropped here.
		const SInputObjectDatum &item = items[i];
		SControl *control = FindControl(MakeControlId(device.index, item.offset));
		if (control == nullptr)
			continue;
		SScratchRecord record;
		FillBufferedEvent(&record.event, item, control);
		// Axes and hats count as pressed in each record; for buttons AddButtonRecords replaces
		// this with the real state.
		record.event.pressed = 1;
		record.value = item.data;
		if (control->kind == GMK_BUTTON)
			AddButtonRecords(item, *control, record);
		else
			m.scratch.push_back(record);
	}
}

void QueueEvent(const SBufferedEvent &record)
{
	SInputEvent event;
	event.controlId = static_cast<int32_t>(record.controlId);
	event.subAxis = static_cast<int32_t>(record.parameter);
	event.kind = record.kind;
	event.delta = record.valueChange;
	event.pressed = record.pressed != 0;
	event.time = record.time;
	Module().events.push_back(event);
}

// Adds two events behind the hat's own one. Their delta is the component itself, from -1000 to
// 1000, not a change since the last reading, so a centred hat sends 0 for both parts.
void QueueHatParts(const SScratchRecord &record)
{
	int32_t x = 0;
	int32_t y = 0;
	GetHatComponents(record.value, &x, &y);
	const int32_t id = static_cast<int32_t>(record.event.controlId);
	// A hat at offset 24 of device 2 has id 0x02000018, and its parts have 0x02010018 and
	// 0x02020018.
	const int32_t parts[2][3] = {{id | HAT_X_PART_BIT, 1, x}, {id | HAT_Y_PART_BIT, 2, y}};
	for (const auto &part : parts)
	{
		SInputEvent event;
		event.controlId = part[0];
		event.subAxis = part[1];
		event.kind = GMK_HAT_SWITCH;
		event.delta = part[2];
		event.pressed = true;
		event.time = record.event.time;
		Module().events.push_back(event);
	}
}

// Keyboard and mouse are always shared with other programs. Controllers are taken exclusively
// unless the caller asked otherwise or a debugger is attached.
bool SetCooperativeLevels()
{
	SModule &m = Module();
	const bool shareControllers = m.controllersNonExclusive || IsDebuggerAttached();
	for (SDevice &device : m.devices)
	{
		uint32_t flags = ICL_NON_EXCLUSIVE | ICL_FOREGROUND;
		if (!IsSystemDevice(device) && !shareControllers)
			flags = ICL_EXCLUSIVE | ICL_FOREGROUND;
		if (!InputSucceeded(device.device->SetCooperativeLevel(m.window, flags)))
			return false;
	}
	return true;
}
} // namespace

void SetInputSystemFactory(NPlatform::TInputSystemFactory factory)
{
	Module().factory = std::move(factory);
}

bool ShouldUseSystemMouse(bool debuggerPresent, bool debuggerMouse, bool legacySystem)
{
	// False for just one combination: a debugger is present, its mouse option is off and the
	// system is a legacy one.
	return !(debuggerPresent && !debuggerMouse && legacySystem);
}

// The angle is in hundredths of a degree, clockwise from up. Subtracting 9000 turns it so that up
// is negative Y: 0 gives (0, -1000), 9000 gives (1000, 0) and 4500 gives (707, -707).
void GetHatComponents(uint32_t angle, int32_t *x, int32_t *y)
{
	// A low word of 0xffff means a centred hat, whatever the high word holds.
	if ((angle & 0xffff) == 0xffff)
	{
		*x = 0;
		*y = 0;
		return;
	}
	const double twoPi = 6.283185307179586;
	const double v = static_cast<int32_t>(angle);
	const double radians = (v * twoPi - 9000 * twoPi) / 36000;
	*x = static_cast<int32_t>(std::trunc(std::cos(radians) * 1000));
	*y = static_cast<int32_t>(std::trunc(std::sin(radians) * 1000));
}

// Calling it again while initialised changes nothing and returns true, even with other arguments.
// A system device that cannot be created is simply left out, but one that cannot be set up ends
// the whole start.
bool Init(void *window, bool debuggerMouse, bool controllersNonExclusive, int32_t mouseBufferSize)
{
	SModule &m = Module();
	if (m.initialised)
		return true;
	m.system.reset();
	m.system = m.factory ? m.factory() : nullptr;
	if (!m.system)
		return false;
	m.window = window;
	m.controllersNonExclusive = controllersNonExclusive;
	// This platform is never one of the old systems that could not share the mouse with a debugger.
	m.noSystemMouse = !ShouldUseSystemMouse(IsDebuggerAttached(), debuggerMouse, false);

	if (!m.noSystemMouse)
	{
		if (std::shared_ptr<IInputDevice> mouse = m.system->CreateSystemDevice(IDT_MOUSE))
		{
			// With absolute axes the mouse reports positions, which ResyncDevice turns into
			// movement by subtracting the last value. A buffer size below 1 selects the default.
			const uint32_t items = mouseBufferSize < 1 ? DEVICE_BUFFER_ITEMS : static_cast<uint32_t>(mouseBufferSize);
			if (!PrepareSystemDevice(*mouse, ISF_MOUSE_EXTENDED, items, true))
			{
				ReleaseEverything();
				return false;
			}
			AddSystemDevice(mouse, MOUSE_STATE_BYTES);
		}
	}
	if (std::shared_ptr<IInputDevice> keyboard = m.system->CreateSystemDevice(IDT_KEYBOARD))
	{
		if (!PrepareSystemDevice(*keyboard, ISF_KEYBOARD, DEVICE_BUFFER_ITEMS, false))
		{
			ReleaseEverything();
			return false;
		}
		AddSystemDevice(keyboard, KEYBOARD_STATE_BYTES);
	}
	// Controllers are optional: one that cannot be created or set up is skipped and does not fail
	// the start.
	for (const SInputDeviceInstance &instance : m.system->EnumAttachedControllers())
		if (std::shared_ptr<IInputDevice> controller = m.system->CreateDevice(instance))
			AddGameController(controller);

	// Has to come before SetActive, which refuses to work on an uninitialised module. Its result
	// is not needed here: if a device cannot be acquired yet, the module stays inactive and the
	// next Update(true) tries again.
	m.initialised = true;
	SetActive(true);
	for (SDevice &device : m.devices)
		ResyncDevice(&device);
	m.scratch.reserve(SCRATCH_RECORDS_PER_DEVICE * m.devices.size());
	// The start-up resynchronisation only brings the last values up to date.
	m.events.clear();
	return true;
}

void Done()
{
	if (Module().initialised)
		ReleaseEverything();
}

bool IsInitialised()
{
	return Module().initialised;
}

void AddSystemDevice(const std::shared_ptr<IInputDevice> &device, int32_t stateSize)
{
	SModule &m = Module();
	const SInputDeviceInstance instance = device->GetInstance();
	SDevice record;
	// The index is the place the record is about to take in the list, so it must be read before
	// push_back. It becomes the top byte of the device's control ids.
	record.index = static_cast<int32_t>(m.devices.size());
	record.polled = (device->GetCaps().flags & ICF_POLLED_DATA_FORMAT) != 0;
	record.productName = instance.productName.c_str();
	record.deviceType = instance.deviceType;
	record.stateSize = stateSize;
	record.device = device;
	m.devices.push_back(record);

	const int32_t type = DeviceTypeByte(instance.deviceType);
	int rowCount = 0;
	const SStandardControlRow *rows = GetStandardControlRows(&rowCount);
	for (int i = 0; i < rowCount; ++i)
	{
		const SStandardControlRow &row = rows[i];
		if (row.deviceType != type)
			continue;
		SControl control;
		control.id = MakeControlId(record.index, row.offset);
		control.type = type;
		control.kind = row.kind;
		Register(row.name, control);
		if (row.kind == GMK_BUTTON)
		{
			// With the keyboard at index 1, ESC has id 0x01000001 and its twin ESC_DBLCLK
			// 0x01004001. The table's offsets are far below 0x4000, so the bit cannot clash with
			// one.
			control.id |= DOUBLE_CLICK_BIT;
			nstl::string twinName = row.name;
			twinName += DOUBLE_CLICK_SUFFIX;
			Register(twinName, control);
		}
	}
}

// Builds the data format and the list of controls side by side from the device's objects, then
// commits both only if the device accepts the format and the buffer size. A refused controller is
// not kept, and its index goes to the next device.
void AddGameController(const std::shared_ptr<IInputDevice> &device)
{
	SModule &m = Module();
	const SInputDeviceInstance instance = device->GetInstance();
	SDevice record;
	record.index = static_cast<int32_t>(m.devices.size());
	record.polled = (device->GetCaps().flags & (ICF_POLLED_DEVICE | ICF_POLLED_DATA_FORMAT)) != 0;
	record.productName = instance.productName.c_str();
	record.deviceType = instance.deviceType;
	record.stateSize = CONTROLLER_STATE_SIZE;
	record.device = device;

	int counter = 0;
	const char *prefixFormat = GetControllerPrefixFormat(instance.deviceType, &counter);
	char prefix[32];
	// The number is used up even when the controller is refused below, so later names can skip
	// one.
	std::snprintf(prefix, sizeof(prefix), prefixFormat, m.nameCounters[counter]++);

	SInputDataFormat format;
	format.absoluteAxes = true;
	format.dataSize = CONTROLLER_STATE_SIZE;
	nstl::vector<SPendingControl> pending;
	int hats = 0;
	for (const SInputObjectInfo &object : device->EnumObjects())
	{
		const uint32_t objectInstance = GetInputObjectInstance(object.objectType);
		SControllerSlot slot;
		if (!GetControllerSlot(object.kind, objectInstance, &slot))
			continue;
		// The counter rises only for hats: the first sees 0 and passes, a second sees 1 and is
		// skipped.
		if (object.kind == IOK_HAT && hats++ >= MAX_HATS)
			continue;
		char name[64];
		if (object.kind == IOK_BUTTON)
			std::snprintf(name, sizeof(name), "%s%s%u", prefix, slot.suffix, objectInstance);
		else
			std::snprintf(name, sizeof(name), "%s%s", prefix, slot.suffix);
		// Button 4 of the second gamepad becomes GAMEPAD1_BUTTON4 at offset 28 + 4 = 32.
		SControl control;
		control.id = MakeControlId(record.index, slot.offset);
		control.type = static_cast<int32_t>(object.objectType & 0xff);
		control.kind = slot.kind;
		pending.push_back(SPendingControl{name, control});
		format.entries.push_back(SInputDataFormatEntry{object.kind, slot.offset, object.objectType, 0});
		if (object.kind == IOK_HAT)
		{
			const int32_t partBits[2] = {HAT_X_PART_BIT, HAT_Y_PART_BIT};
			const char *partSuffixes[2] = {"_X", "_Y"};
			for (int part = 0; part < 2; ++part)
			{
				// The parts are controls with names of their own but get no format entry, because
				// their values are worked out from the hat's angle.
				SControl partControl = control;
				partControl.id |= partBits[part];
				partControl.subAxis = part + 1;
				nstl::string partName = name;
				partName += partSuffixes[part];
				pending.push_back(SPendingControl{partName, partControl});
			}
		}
	}
	if (!InputSucceeded(device->SetDataFormat(format)) || !InputSucceeded(device->SetBufferSize(DEVICE_BUFFER_ITEMS)))
		return;
	for (const SInputObjectInfo &object : device->EnumObjects())
		if ((object.objectType & IOT_AXIS) != 0)
			device->SetAxisRange(object.objectType, CONTROLLER_AXIS_MIN, CONTROLLER_AXIS_MAX);
	// Registered only now, so that a controller left out leaves no names
	// behind for the next device to inherit.
	for (const SPendingControl &entry : pending)
		Register(entry.name, entry.control);
	m.devices.push_back(record);
}

// Takes a snapshot of the device and queues an event for each control of its type whose value
// differs from the last one seen, then stores the new value. If the state cannot be read, the last
// values stay as they were.
void ResyncDevice(SDevice *device)
{
	SModule &m = Module();
	if (device->stateSize <= 0)
		return;
	nstl::vector<uint8_t> state(static_cast<size_t>(device->stateSize));
	std::fill(state.begin(), state.end(), uint8_t(0));
	if (!InputSucceeded(device->device->GetDeviceState(state.data(), static_cast<uint32_t>(device->stateSize))))
		return;
	const uint32_t now = GetTickCountMs();
	const int32_t type = DeviceTypeByte(device->deviceType);
	for (auto &entry : m.controls)
	{
		SControl &control = entry.second;
		if (control.type != type)
			continue;
		const uint32_t offset = GetControlOffset(control.id);
		uint32_t current = 0;
		// A twin has no byte of its own in the state, so it is taken as released; this ends a
		// double click whose release was missed.
		if ((control.id & DOUBLE_CLICK_BIT) != 0)
			current = 0;
		else if (control.kind == GMK_BUTTON)
		{
			if (offset >= state.size())
				continue;
			current = state[offset];
		}
		else
		{
			// Four bytes are read, so the whole value must fit: the mouse's Z axis at 8 needs 12
			// of the 20 bytes. The wider type keeps the sum from wrapping.
			if (uint64_t(offset) + 4 > state.size())
				continue;
			current = ReadLittleEndian(state, offset);
		}
		if (current == control.lastValue)
			continue;
		SInputEvent event;
		event.controlId = control.id;
		event.subAxis = control.subAxis;
		event.kind = control.kind;
		// The unsigned difference cast to signed keeps the direction: from 8 to 5 gives -3.
		event.delta = static_cast<int32_t>(current - control.lastValue);
		event.pressed = control.kind != GMK_BUTTON || (current & BUTTON_DOWN_BIT) != 0;
		event.time = now;
		m.events.push_back(event);
		control.lastValue = current;
	}
}

// Acquires or releases the devices when the wanted state differs from the current one. A failure
// returns before the new state is stored, so the next call with the same argument starts over.
bool SetActive(bool active)
{
	SModule &m = Module();
	if (!m.initialised)
		return false;
	if (m.active == active)
		return true;
	if (active)
	{
		if (!m.cooperativeLevelsSet)
		{
			if (!SetCooperativeLevels())
				return false;
			m.cooperativeLevelsSet = true;
		}
		for (SDevice &device : m.devices)
		{
			if (!InputSucceeded(device.device->Acquire()))
				return false;
			// Changes made while the device was not acquired never reached its buffer; the
			// snapshot brings them in, such as the release of a key held when focus was lost.
			ResyncDevice(&device);
		}
	}
	else
	{
		for (SDevice &device : m.devices)
			if (!InputSucceeded(device.device->Unacquire()))
				return false;
	}
	m.active = active;
	return true;
}

// Reads the devices and fills the event queue. The switch of the active state comes before the
// clock check, so losing or gaining focus takes effect even when the tick has not moved.
void Update(bool active)
{
	SModule &m = Module();
	if (!m.initialised)
		return;
	SetActive(active);
	if (!active)
		return;
	const uint32_t tick = GetTickCountMs();
	if (tick == m.lastReadTick)
		return;
	m.lastReadTick = tick;

	m.scratch.clear();
	m.scratch.reserve(SCRATCH_RECORDS_PER_DEVICE * m.devices.size());
	for (SDevice &device : m.devices)
		ReadDevice(device);
	// The devices were read one after another, so their records have to be merged into one order.
	// The stable sort leaves records of equal sequence in the order they were added.
	std::stable_sort(m.scratch.begin(), m.scratch.end(),
		[](const SScratchRecord &a, const SScratchRecord &b) { return a.event.sequence < b.event.sequence; });
	for (const SScratchRecord &record : m.scratch)
	{
		if (static_cast<int32_t>(record.event.controlId) == NO_CONTROL)
			continue;
		QueueEvent(record.event);
		if (record.event.kind == GMK_HAT_SWITCH)
			QueueHatParts(record);
	}
	for (SDevice &device : m.devices)
	{
		if (!device.overflowed)
			continue;
		// Runs after the buffered records were queued, so the events it adds stand behind them.
		ResyncDevice(&device);
		device.overflowed = false;
	}
}

// With an empty queue only the kind and the time of out are set; its other fields keep what the
// caller had in them, and the last event time does not move.
bool TakeEvent(SInputEvent *out)
{
	SModule &m = Module();
	if (m.events.empty())
	{
		out->kind = GMK_IDLE;
		out->time = GetTickCountMs();
		return false;
	}
	*out = m.events.front();
	m.events.pop_front();
	m.lastEventTime = out->time;
	return true;
}

uint32_t GetLastEventTime()
{
	return Module().lastEventTime;
}

int32_t GetControlId(const nstl::string &name)
{
	SModule &m = Module();
	auto it = m.idsByName.find(name);
	return it == m.idsByName.end() ? NO_CONTROL : it->second;
}

nstl::string GetControlName(int32_t id)
{
	SModule &m = Module();
	auto it = m.namesById.find(id);
	return it == m.namesById.end() ? nstl::string() : it->second;
}

// Gives the raw amount that makes one unit and returns the control's kind. The scale is 1 for
// buttons, for unknown ids and whenever no device supplies a granularity.
int32_t GetControlScale(int32_t id, float *scale)
{
	*scale = 1.0f;
	const SControl *control = FindControl(id);
	if (control == nullptr)
		return UNREGISTERED_KIND;
	if (control->kind == GMK_BUTTON)
		return control->kind;
	if (control->kind == GMK_HAT_SWITCH)
	{
		*scale = 1000.0f;
		return control->kind;
	}
	for (const SDevice &device : Module().devices)
	{
		if (DeviceTypeByte(device.deviceType) != control->type)
			continue;
		int32_t granularity = 0;
		if (InputSucceeded(device.device->GetGranularity(GetControlOffset(id), granularity)))
		{
			*scale = static_cast<float>(granularity);
			break;
		}
	}
	return control->kind;
}

const nstl::vector<SDevice> &GetDevices()
{
	return Module().devices;
}
} // namespace NInput
