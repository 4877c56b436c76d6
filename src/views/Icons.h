// Quorvel's icons (resources/quorvel.qrc). They are compiled into Quorvel's static library,
// where the linker would leave them out unless registered by hand: start-up and the first
// window both ask, and the first to ask registers them.
#pragma once

void initQuorvelResources();
