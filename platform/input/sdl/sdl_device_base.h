#pragma once
// What the SDL keyboard, mouse and controllers share: cooperative level,
// acquisition (lost when a foreground device's window loses the focus) and
// the buffer of numbered items. Changes are buffered only while acquired.
#include "platform/input/input_data_buffer.h"
#include "platform/input/input_device.h"
#include "platform/input/sdl/sdl_input_hub.h"

#include <SDL2/SDL_events.h>
#include <memory>

namespace NPlatform
{
class CSdlDeviceBase : public IInputDevice
{
public:
	CSdlDeviceBase(std::shared_ptr<CSdlInputHub> hub, const SInputDeviceInstance &instance);
	~CSdlDeviceBase() override;

	// Called for every SDL event as it is queued.
	virtual void OnEvent(const SDL_Event &event) = 0;
	void OnFocusLost(uint32_t windowId);

	SInputDeviceInstance GetInstance() const override { return instance; }
	SInputDeviceCaps GetCaps() const override;
	EInputResult SetBufferSize(uint32_t items) override;
	EInputResult SetAxisMode(bool absolute) override;
	EInputResult SetAxisRange(uint32_t objectType, int32_t minimum, int32_t maximum) override;
	EInputResult GetGranularity(uint32_t offset, int32_t &granularity) const override;
	EInputResult SetCooperativeLevel(void *window, uint32_t flags) override;
	EInputResult Acquire() override;
	EInputResult Unacquire() override;
	EInputResult Poll() override;
	EInputResult GetDeviceData(SInputObjectDatum *items, uint32_t &count) override;
	EInputResult GetDeviceState(void *state, uint32_t size) override;

protected:
	// Writes the immediate state laid out by the data format; size is checked by the caller.
	virtual void FillState(uint8_t *state) = 0;
	virtual uint32_t GetStateSize() const = 0;
	// Buffers one change when acquired; items of one SDL event share a sequence number.
	void Queue(uint32_t offset, uint32_t data, uint32_t sequence);
	uint32_t NextSequence() { return hub->NextSequence(); }
	bool IsAcquired() const { return acquired; }
	// A device that went away can never be acquired again.
	void MarkUnplugged();

	bool absoluteAxes = true;

private:
	std::shared_ptr<CSdlInputHub> hub;
	SInputDeviceInstance instance;
	CInputDataBuffer buffer;
	void *window = nullptr;
	uint32_t cooperativeFlags = 0;
	bool acquired = false;
	bool lost = false;
	bool unplugged = false;
};

// Stores a 32-bit value little-endian into a state buffer.
inline void WriteStateValue(uint8_t *state, uint32_t offset, uint32_t value)
{
	for (uint32_t i = 0; i < 4; ++i)
		state[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace NPlatform
