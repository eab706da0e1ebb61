/*
 * An acknowledged address lets exactly one data byte choose the segment.
 */
#include "segment_pointer.h"

void SegmentPointer::on_stop()
{
    segment_ = 0;
    step_ = Step::idle;
}

bool SegmentPointer::on_address(std::uint8_t address_byte)
{
    step_ = address_byte == write_address ? Step::segment : Step::idle;
    return step_ == Step::segment;
}

bool SegmentPointer::on_write(std::uint8_t data)
{
    if (step_ != Step::segment)
        return false;
    // Moves on before the range check, so a refused segment also uses up the turn.
    step_ = Step::taken;
    if (data >= segments_)
        return false;
    segment_ = data;
    return true;
}
