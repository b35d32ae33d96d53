/*
 * Wakes the encoder's wait, if one was set, once a picture can be taken.
 */
#include "streaming/ImageGrabber.h"

#include "platform/Clock.h"

void ImageGrabber::pictureReady()
{
    if (Wakeup* wakeup = pictureWakeup.load())
        wakeup->notify();
}
