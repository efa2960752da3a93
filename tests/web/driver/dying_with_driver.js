// A browser started through this dies with the driver, also when the driver is killed and cannot
// say goodbye: setpriv (util-linux) gives it a parent-death signal before it starts.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const quote = (text) => `'${text.replace(/'/g, `'\\''`)}'`;

// Writes, in the run's folder, a command that starts this executable dying with its parent. With
// cpusOnline, and where a mount namespace can be had (as root), the executable and its children
// see that many CPUs online: SwiftShader starts a worker for every CPU online, however few the
// process may run on, and each spins between frames.
exports.wrap = (executable, folder, {cpusOnline = 0} = {}) => {
  const wrapper = path.join(folder, `dying-${path.basename(executable)}`);
  const dying = `/usr/bin/setpriv --pdeathsig KILL -- ${quote(executable)} "$@"`;
  let script = `#!/bin/sh\nexec ${dying}\n`;
  if (cpusOnline > 0) {
    const online = path.join(folder, 'cpus-online');
    fs.writeFileSync(online, cpusOnline === 1 ? '0\n' : `0-${cpusOnline - 1}\n`);
    const mounted = `mount --bind ${quote(online)} /sys/devices/system/cpu/online 2>/dev/null; ` +
                    `exec ${dying}`;
    script = `#!/bin/sh\nif unshare --mount true 2>/dev/null; then\n` +
             `  exec unshare --mount sh -c ${quote(mounted)} sh "$@"\nfi\nexec ${dying}\n`;
  }
  fs.writeFileSync(wrapper, script, {mode: 0o755});
  return wrapper;
};
