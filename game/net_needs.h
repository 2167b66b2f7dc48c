// What the network game calls of the track objects that the track objects' own code will provide.
// Their owner replaces these lines.
#pragma once

struct sNetFallEntry;

// Creates a Fall object from an object-list entry (position, rotation, the shape named by the
// entry's up to 8 characters plus ".SM", box margin) and shows it.
void fall_create_from_net(const sNetFallEntry *entry);
