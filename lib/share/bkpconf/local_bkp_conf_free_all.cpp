// Frees an array of sets, clearing each slot before the array goes.
#include <cstdlib>

#include "qorv_bkpconf.h"

void QORVLocalBkpConfFreeAll(QORVLOCALBKPCONF **array, int count)
{
    if (!array || count < 1) {
        return;
    }
    for (int i = 0; i < count; i++) {
        QORVLocalBkpConfFree(array[i]);
        array[i] = nullptr;
    }
    free(array);
}
