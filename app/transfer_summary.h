// The transfer summary: the six fields of the last fax-log line in a small
// framed box on the cleared screen, before the Lastuser record is written.
#ifndef TROVANE_APP_TRANSFER_SUMMARY_H_
#define TROVANE_APP_TRANSFER_SUMMARY_H_

#include "console/console.h"
#include "faxlog/log_fields.h"

namespace trovane {

// Writes the summary rule, three rows of two fields each and the rule
// again, in the colours in force, from where the cursor stands; no line
// end follows the closing rule. Fields are shown as they are: control
// bytes in them act by the console's byte rules.
void ShowTransferSummary(Console& console, const LogFields& fields);

}  // namespace trovane

#endif  // TROVANE_APP_TRANSFER_SUMMARY_H_
