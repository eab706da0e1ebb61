// The call log: one line per serial control call and per wait, in order:
//   call AX=4F15 BX=0010 CX=0000 DX=0000 -> AX=004F BX=000F CX=0000 DX=0001
//   wait 50
#pragma once

#include <string>

#include "buffered_file.h"
#include "platform.h"

class CallLog {
public:
    std::string open(const std::string &path) { return file_.open(path); }
    void call(const SciRequest &in, const SciRequest &out);
    void wait(unsigned ms);
    int close() { return file_.close(); }

private:
    BufferedFile file_;
};
