// The facts of a block as edid-decode prints them and as ddcedid's -d
// decode prints them, in one form, so that the two can be compared field by
// field: "version" 1.4, "manufacturer" ZQX, "product" 6419, "serial" 66051,
// "made" "week 14 of 2023", "name", "serial text", "size" "38 cm x 30 cm"
// (or "aspect ratio 1.78 (landscape)", or "not given"),
// "timing" "1280x1024 at 60 Hz, 108.00 MHz", "extensions" 1, "checksum"
// "ok" or "should be BEh", and for the extension block "block 1" "CTA-861
// revision 3". A damaged field is "name damaged" (or "serial text") "byte
// 3", the first byte that is not printable, or "manufacturer damaged"
// "letter 1 code 0", in place of the field.
#pragma once

#include <map>
#include <set>
#include <string>

using Facts = std::map<std::string, std::string>;

// Runs edid-decode on the file and reads the facts from what it prints;
// "no header" is set when it found no EDID header.
Facts edid_decode_facts(const std::string &path);

// The facts of the decode that follows the verdict line "<what> block 0: ..."
// in a run's output (and of block 1 after it, when there is one).
Facts ddcedid_facts(const std::string &out, const std::string &what);

// What edid-decode --check finds wrong with the file, one entry a finding:
// "failure: Block 0, Base EDID: Display Product Name: One or more trailing
// spaces." (or "warning: ..."); empty for a conforming EDID.
std::set<std::string> edid_decode_check_findings(const std::string &path);
