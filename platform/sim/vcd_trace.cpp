/*
 * Writes the two bus lines as a Value Change Dump, a header with both lines high and then only
 * their changes.
 */
#include "vcd_trace.h"

std::string VcdTrace::open(const std::string &path)
{
    std::string fault = file_.open(path);
    if (!fault.empty())
        return fault;
    file_.append("$version ddcedid-sim virtual display $end\n"
                 "$timescale 1us $end\n"
                 "$scope module ddc $end\n"
                 "$var wire 1 c scl $end\n"
                 "$var wire 1 d sda $end\n"
                 "$upscope $end\n"
                 "$enddefinitions $end\n"
                 "#0\n"
                 "$dumpvars\n1c\n1d\n$end\n");
    // These must agree with the header's "#0", "1c" and "1d", as later changes are judged against
    // them.
    scl_ = true;
    sda_ = true;
    last_time_us_ = 0;
    return {};
}

void VcdTrace::record(std::uint64_t time_us, bool scl, bool sda)
{
    // Changes at one time share a single stamp: a fall of SCL at 25 us gives "#25" and "0c", and a
    // change of SDA still at 25 adds only its own line.
    if (time_us != last_time_us_) {
        file_.append("#");
        file_.append(std::to_string(time_us));
        file_.append("\n");
        last_time_us_ = time_us;
    }
    if (scl != scl_)
        file_.append(scl ? "1c\n" : "0c\n");
    if (sda != sda_)
        file_.append(sda ? "1d\n" : "0d\n");
    scl_ = scl;
    sda_ = sda;
}
