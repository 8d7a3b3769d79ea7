#pragma once
// The pretest library's RDT error codes and their texts: its return code of a failed RDT report
// check, which is also byte 1 of a port's RDT read status. One list for every place that shows
// them; X(code, text) is expanded once per row.

#define RDT_ERROR_CODE_TEXTS(X)                  \
  X(0x01, "Seed Table Error")                    \
  X(0x02, "Cannot Find RDT Block")               \
  X(0x03, "Read RDT Result Vendor Command Fail") \
  X(0x04, "Read Ram Fail in Step1")              \
  X(0x05, "Read Ram Fail in Step2")              \
  X(0x06, "Read Ram Fail in Step3")              \
  X(0x07, "Read Ram Fail in Step4")
