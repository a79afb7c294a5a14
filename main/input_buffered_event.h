#pragma once
// The record one buffered device datum becomes during an input update: the
// datum's sequence number, by which the records of all devices are ordered,
// followed by the raw input event the frame step reads.
#include <cstdint>

#include "main/input_control.h"
#include "platform/input/input_types.h"

namespace NInput
{
struct SBufferedEvent
{
	uint32_t sequence = 0;
	uint32_t controlId = 0;
	// The control's parameter word (its sub-axis).
	uint32_t parameter = 0;
	int32_t kind = 0;
	// Datum value minus the control's previous value, modulo 2^32.
	int32_t valueChange = 0;
	// 1 for a press or for any control that is not a button, 0 for a release.
	uint8_t pressed = 0;
	uint32_t time = 0;
};

// Fills every field but pressed from the datum and the control that produced
// it, and stores the datum's value as the control's last value.
void FillBufferedEvent(SBufferedEvent *record, const NPlatform::SInputObjectDatum &datum, SControlState *control);
} // namespace NInput
