// Reports the driver's writes to the kernel interface record on COM1, one line per change:
//   rec keys=0061,00e1 x=512 y=384 z=0 buttons=08
// The key codes are those taken out of the slots (the kernel empties every slot it reports).
#pragma once

#include "ps2/kernel_interface.h"

void record_report_start(const kernel_interface& record);
void record_report_changes(kernel_interface& record);
