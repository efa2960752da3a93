// A browser started through this dies with the driver, also when the driver is killed and cannot
// say goodbye: setpriv (util-linux) gives it a parent-death signal before it starts.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// Writes, in the run's folder, a command that starts this executable dying with its parent.
exports.wrap = (executable, folder) => {
  const wrapper = path.join(folder, `dying-${path.basename(executable)}`);
  const quoted = `'${executable.replace(/'/g, `'\\''`)}'`;
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec /usr/bin/setpriv --pdeathsig KILL -- ${quoted} "$@"\n`,
                   {mode: 0o755});
  return wrapper;
};
