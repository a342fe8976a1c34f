/*
 * Holds only the IMPLEMENT_DYNAMIC definition of CTrackbarCtrl; its operations are inline.
 */
#include "platform/framework/trackbar_ctrl.h"

IMPLEMENT_DYNAMIC(CTrackbarCtrl, CWnd)
