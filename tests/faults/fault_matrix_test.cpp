// Every API function against every way the service can fail, through the shipped library in the
// test host: the host gets the empty result, nothing crashes or hangs, and the next call after
// the service is healthy again succeeds.
#include "fault_matrix.h"

namespace
{
class FaultMatrix : public FaultCaseTest
{
};

TEST_P(FaultMatrix, GivesTheEmptyResultAndRecovers)
{
  RunFaultCase(FaultCases()[caseIndex()]);
}

TAVRO_FAULT_MATRIX(AllFunctions, FaultMatrix, FaultCases());
} // namespace
