#pragma once

// Display handler: clears as the switches say, draws the core and the ring, swaps the buffers.
void displayFrame();
