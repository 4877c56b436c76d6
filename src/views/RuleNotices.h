// The notices of the data module's rules: the farm lookup and the batch buffer's guard say
// why they refused what was typed, and the windows where it is typed (the animal registry,
// the farm picker) show it. Told once, however many of those windows are open.
#pragma once

class TDmDados;

// Shows each of the module's refusals as a notice, from now on; a second call adds nothing.
void tellRuleRefusals(TDmDados& dm);
